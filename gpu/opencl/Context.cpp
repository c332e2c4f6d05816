/*
 * Turns a raw command queue into its device and context, then takes its own references to the
 * queue and the context only after both queries succeed. A null queue puts
 * CL_INVALID_COMMAND_QUEUE into last_error and throws, just like a failed device query.
 */
#include "gpu/opencl/Context.h"

#include <stdexcept>

namespace korvell::opencl {

Context::Context(const void* command_queue) {
    auto* queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    last_error = queue ? clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr)
                       : CL_INVALID_COMMAND_QUEUE;
    if (last_error != CL_SUCCESS) throw std::runtime_error("Unable to get OpenCL the device");
    cl_context raw_context = nullptr;
    last_error = clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(raw_context), &raw_context, nullptr);
    if (last_error != CL_SUCCESS) throw std::runtime_error("Unable to get OpenCL context");
    this->command_queue = queue_handle::Retained(queue);
    context = context_handle::Retained(raw_context);
}

} // namespace korvell::opencl
