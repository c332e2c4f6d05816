#pragma once

#include "gpu/opencl/ClHelper.h"
#include "gpu/opencl/Handle.h"
#include "gpu/opencl/gpu_command_queue_item.h"

#include <memory>
#include <mutex>
#include <vector>

namespace korvell::opencl {

/// One OpenCL context on one device with a pool of sixteen in-order queues.
class gpu_device_item {
public:
    static constexpr std::size_t queue_count = 16;

    /// Throws "Unable to create new OpenCL context for device: <name>" or
    /// "Unable to create new OpenCL command queue for device: <name>".
    explicit gpu_device_item(std::shared_ptr<clHelper::Device> device);

    /// The first free queue, now lent; null when all are lent.
    cl_command_queue acquire_queue();
    /// Frees every entry holding the queue; false when none does.
    bool release_queue(const void* queue);

    const std::shared_ptr<clHelper::Device>& device() const { return device_; }
    cl_context context() const { return context_.get(); }

private:
    // Destroyed in reverse: queues, then the context, then the device reference.
    std::shared_ptr<clHelper::Device> device_;
    context_handle context_;
    std::vector<std::shared_ptr<gpu_command_queue_item>> queues_;
    std::mutex mutex_;
};

} // namespace korvell::opencl
