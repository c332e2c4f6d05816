#include "gpu/opencl/TextureStorage.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace korvell::opencl {

bool is_cpu_device(cl_device_id device) {
    // Device ids of a platform stay valid for the life of the process, so a few entries suffice.
    static std::mutex mutex;
    static std::map<cl_device_id, bool> kinds;
    const std::lock_guard lock(mutex);
    if (const auto found = kinds.find(device); found != kinds.end()) return found->second;
    cl_device_type type = 0;
    const bool cpu = clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) == CL_SUCCESS &&
                     (type & CL_DEVICE_TYPE_CPU) != 0;
    kinds.emplace(device, cpu);
    return cpu;
}

cl_device_id queue_device(const void* command_queue) {
    auto* queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    cl_device_id device = nullptr;
    if (!queue || clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr) != CL_SUCCESS)
        throw std::runtime_error("Unable to get OpenCL the device");
    return device;
}

} // namespace korvell::opencl
