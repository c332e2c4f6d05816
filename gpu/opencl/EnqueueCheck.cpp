/*
 * Turns the status of an enqueued command into exceptions. Out-of-memory statuses release the idle
 * pooled device memory and throw texture::memory_exception, and every other failure throws
 * std::runtime_error. A process-wide atomic lets tests force the status that the next check sees.
 */
#include "gpu/opencl/EnqueueCheck.h"

#include "core/DebugLog.h"
#include "gpu/runtime/IdleDeviceMemory.h"
#include "gpu/textures/TextureMemoryException.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

namespace {

std::atomic<cl_int> injected_status{CL_SUCCESS};

} // namespace

bool is_out_of_memory(cl_int status) {
    return status == CL_MEM_OBJECT_ALLOCATION_FAILURE || status == CL_OUT_OF_RESOURCES ||
           status == CL_OUT_OF_HOST_MEMORY;
}

void check_enqueue(cl_int status, const char* call, const char* subject) {
    // The relaxed load keeps the usual path to one read. The exchange takes the injected status
    // and resets it in one step, so only one check uses it even when several threads race.
    if (injected_status.load(std::memory_order_relaxed) != CL_SUCCESS)
        if (const cl_int forced = injected_status.exchange(CL_SUCCESS); forced != CL_SUCCESS) status = forced;
    if (status == CL_SUCCESS) return;
    std::string text = call;
    if (subject) text += std::string(" (") + subject + ")";
    text += " failed: " + std::to_string(status);
    if (!is_out_of_memory(status)) throw std::runtime_error(text);
    debug_log_error(true, "%s: device out of memory", text.c_str());
    // The next frame may fit once nothing is kept idle.
    release_idle_device_memory();
    throw texture::memory_exception(text);
}

void inject_enqueue_status_for_testing(cl_int status) { injected_status.store(status); }

} // namespace korvell::opencl
