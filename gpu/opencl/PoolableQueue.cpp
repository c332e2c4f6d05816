#include "gpu/opencl/PoolableQueue.h"

namespace korvell::opencl {

cl_context poolable_context(const void* command_queue) {
    auto* queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    if (!queue) return nullptr;
    cl_context context = nullptr;
    cl_command_queue_properties properties = 0;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr) != CL_SUCCESS) return nullptr;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(properties), &properties, nullptr) != CL_SUCCESS)
        return nullptr;
    if (properties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) return nullptr;
    return context;
}

} // namespace korvell::opencl
