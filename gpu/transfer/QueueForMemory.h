#pragma once

#include <memory>

namespace korvell {

/// A command queue on the context of an OpenCL memory object and the context's first device, for
/// hosts that hand frames over in device memory but lend no queue. The queue is the caller's
/// alone until the last copy of the pointer goes; it then waits, idle, for the next frame of that
/// context (so the textures and staging buffers kept for it serve again). At most eight idle
/// queues are kept, the oldest released first. Throws std::runtime_error when the object's
/// context cannot be read or the queue cannot be made.
std::shared_ptr<void> queue_for_memory(const void* memory_object);

/// Releases every idle queue.
void clear_queues_for_memory();

/// Waits until every command of the queue has finished. Throws std::runtime_error when the queue
/// reports a failure, texture::memory_exception when the device ran out of memory.
void finish_queue(const void* command_queue);

} // namespace korvell
