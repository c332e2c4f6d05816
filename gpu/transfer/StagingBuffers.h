#pragma once

#include "gpu/runtime/ResourcePool.h"

#include <cstddef>
#include <memory>

namespace korvell {

class MemoryHolder;

/// A device buffer of `bytes` bytes on the queue's context for staging frame rows (contents
/// undefined): one that an earlier frame handed back when there is one, so that frame after
/// frame the same memory serves instead of fresh allocations and their first-touch page faults.
/// Re-used on the same queue only, whose earlier work on it runs first. The pool is bounded to
/// about two UHD float frames, and to a sixteenth of the device's memory (the smallest
/// device's when buffers of several devices are pooled), and locked. Throws std::runtime_error.
std::shared_ptr<MemoryHolder> staging_buffer(const void* command_queue, std::size_t bytes);

ResourcePoolStats staging_buffer_stats();
/// Releases every idle staging buffer.
void clear_staging_buffers();

} // namespace korvell
