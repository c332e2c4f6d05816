#pragma once

#include "gpu/opencl/OpenCL.h"

namespace korvell::opencl {

/// The queue's context, or null when the queue cannot take pooled device memory (no queue, a
/// queue that cannot be asked, an out-of-order queue whose earlier reads may run after a new
/// write).
cl_context poolable_context(const void* command_queue);

} // namespace korvell::opencl
