/*
 * Answers two questions about a command queue for pooling device memory. A query that fails gives
 * the cautious answer: no context (no pooling) or no bound, rather than an exception.
 */
#include "gpu/opencl/PoolableQueue.h"

#include <limits>

namespace korvell::opencl {

cl_context poolable_context(const void* command_queue) {
    auto* queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    if (!queue) return nullptr;
    cl_context context = nullptr;
    cl_command_queue_properties properties = 0;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr) != CL_SUCCESS) return nullptr;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(properties), &properties, nullptr) != CL_SUCCESS)
        return nullptr;
    // An out-of-order queue could run an earlier read after a new write.
    if (properties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) return nullptr;
    return context;
}

std::uint64_t device_memory_share(const void* command_queue, std::uint64_t divisor) {
    auto* queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    cl_device_id device = nullptr;
    cl_ulong memory = 0;
    // A zero divisor also returns the largest value rather than dividing by zero.
    if (!queue || divisor == 0 ||
        clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr) != CL_SUCCESS ||
        clGetDeviceInfo(device, CL_DEVICE_GLOBAL_MEM_SIZE, sizeof(memory), &memory, nullptr) != CL_SUCCESS ||
        memory == 0)
        return std::numeric_limits<std::uint64_t>::max();
    // For example, 8 GiB of global memory with divisor 4 gives 2 GiB.
    return memory / divisor;
}

} // namespace korvell::opencl
