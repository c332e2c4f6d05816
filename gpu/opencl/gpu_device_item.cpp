/*
 * Creates one OpenCL context for a device and a fixed pool of command queues in it, then lends and
 * returns those queues under one mutex. acquire_queue and release_queue only flip each entry's
 * busy flag and never create or destroy queues.
 */
#include "gpu/opencl/gpu_device_item.h"

#include <stdexcept>

namespace korvell::opencl {

gpu_device_item::gpu_device_item(std::shared_ptr<clHelper::Device> device) : device_(std::move(device)) {
    cl_int status = CL_SUCCESS;
    const cl_device_id id = device_->clDeviceID;
    context_ = context_handle(clCreateContext(nullptr, 1, &id, nullptr, nullptr, &status));
    if (status != CL_SUCCESS || !context_)
        throw std::runtime_error("Unable to create new OpenCL context for device: " + device_->name);
    // Properties 0 gives in-order queues. If one creation fails, the constructor throws, and the
    // queues already pushed and the context are released by their members' destructors.
    for (std::size_t i = 0; i < queue_count; ++i) {
        queue_handle queue(clCreateCommandQueue(context_.get(), id, 0, &status));
        if (status != CL_SUCCESS || !queue)
            throw std::runtime_error("Unable to create new OpenCL command queue for device: " + device_->name);
        auto item = std::make_shared<gpu_command_queue_item>();
        item->queue = std::move(queue);
        queues_.push_back(std::move(item));
    }
}

cl_command_queue gpu_device_item::acquire_queue() {
    const std::lock_guard lock(mutex_);
    for (const auto& item : queues_) {
        if (!item->busy) {
            item->busy = true;
            return item->queue.get();
        }
    }
    return nullptr;
}

bool gpu_device_item::release_queue(const void* queue) {
    const std::lock_guard lock(mutex_);
    bool found = false;
    for (const auto& item : queues_) {
        if (item->queue.get() == queue) {
            item->busy = false;
            found = true;
        }
    }
    return found;
}

} // namespace korvell::opencl
