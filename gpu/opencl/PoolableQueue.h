#pragma once

#include "gpu/opencl/OpenCL.h"

#include <cstdint>

namespace korvell::opencl {

/// The queue's context, or null when the queue cannot take pooled device memory (no queue, a
/// queue that cannot be asked, an out-of-order queue whose earlier reads may run after a new
/// write).
cl_context poolable_context(const void* command_queue);

/// The global memory of the queue's device (CL_DEVICE_GLOBAL_MEM_SIZE) divided by `divisor`:
/// the bytes a pool may keep idle for that device. The largest value (no bound) when the device
/// cannot be asked.
std::uint64_t device_memory_share(const void* command_queue, std::uint64_t divisor);

} // namespace korvell::opencl
