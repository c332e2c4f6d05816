#pragma once

#include "gpu/opencl/Handle.h"

#include <atomic>

namespace korvell::opencl {

/// A command queue with the device and context it belongs to. Keeps its own references to the
/// queue and the context, so they outlive every object made on them.
struct Context {
    /// Throws std::runtime_error when the queue's device or context cannot be read.
    explicit Context(const void* command_queue);

    queue_handle command_queue;
    cl_device_id device = nullptr;
    context_handle context;
    /// Status of the last OpenCL call made through this context's owner. Atomic: a shared texture
    /// (a cached profile LUT) can be read back from several render threads at once.
    std::atomic<cl_int> last_error{CL_SUCCESS};

    cl_command_queue queue() const noexcept { return command_queue.get(); }
};

} // namespace korvell::opencl
