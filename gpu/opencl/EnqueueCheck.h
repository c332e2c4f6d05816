#pragma once

#include "gpu/opencl/OpenCL.h"

namespace korvell::opencl {

/// Whether `status` says the device or the host had no memory for the call
/// (CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_OUT_OF_RESOURCES, CL_OUT_OF_HOST_MEMORY).
bool is_out_of_memory(cl_int status);

/// Checks the status of a command of frame work (an enqueue, or the wait for it). Graphics cards
/// back a memory object when the first command touches it, so a device out of memory shows here
/// rather than where the object was made: as for a texture that cannot be made, the memory the
/// pools keep idle is released and texture::memory_exception thrown. Other failures throw
/// std::runtime_error "<call> (<subject>) failed: <status>" (without a subject: "<call> failed").
void check_enqueue(cl_int status, const char* call, const char* subject = nullptr);

/// Test hook: the next check_enqueue sees `status` instead of its command's own (CL_SUCCESS: none).
void inject_enqueue_status_for_testing(cl_int status);

} // namespace korvell::opencl
