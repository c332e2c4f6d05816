#pragma once

#include "gpu/runtime/ResourcePool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell {

class MemoryHolder;

/// The process-wide pool of device-only scratch buffers (the single-channel planes of the
/// separable blurs). A buffer whose last owner lets go waits idle for the next request of the
/// same length on the same command queue and context, so a frame's blurs re-use the last frame's
/// planes instead of allocating (and first touching) hundreds of megabytes afresh. Re-use stays on
/// one in-order queue, whose earlier work on the buffer runs first; buffers of out-of-order
/// queues are made and released normally. Bounded by count and bytes (least recently handed back
/// released first) and locked. The idle bytes are also bounded by a share of the device's memory,
/// the smallest device's when buffers of several devices are pooled.
class buffer_pool {
public:
    using Limits = ResourcePoolLimits;
    static constexpr Limits default_limits{32, std::uint64_t{1} << 30};
    /// At most an eighth of a device's global memory is kept idle: the planes are a quarter of
    /// a frame's textures or less.
    static constexpr std::uint64_t device_share = 8;

    /// A device-only buffer of `length` bytes with undefined contents, on the queue: an idle one
    /// when there is one. When the device is out of memory, the idle buffers are released and the
    /// allocation is tried once more. Throws std::runtime_error as MemoryHolder::Make does.
    std::shared_ptr<MemoryHolder> make(const void* command_queue, std::size_t length);

    ResourcePoolStats stats() const;
    void reset_peak();
    /// Releases every idle buffer.
    void clear();
    /// Releases the idle buffers of one command queue (before the queue is given up for good).
    void clear_queue(const void* command_queue);
    void set_limits(Limits limits);
    Limits limits() const;

    buffer_pool();
    ~buffer_pool();
    buffer_pool(const buffer_pool&) = delete;
    buffer_pool& operator=(const buffer_pool&) = delete;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

/// The process-wide pool, made on first use.
buffer_pool& buffer_pool_instance();

} // namespace korvell
