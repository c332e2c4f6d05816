#pragma once

#include "gpu/opencl/OpenCL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// What the device enumeration reads from the OpenCL runtime. Every failed query throws
/// std::runtime_error "opencl call returned error <status> in <call>".
namespace korvell::opencl::clHelper {

/// This system's device kinds (not the OpenCL bits).
enum device_kind : int { kind_gpu = 2, kind_cpu = 4, kind_other = 8 };

struct Device : std::enable_shared_from_this<Device> {
    std::uint64_t platformIndex = 0;
    cl_device_id clDeviceID = nullptr;
    std::string name;
    std::string vendor;
    std::int64_t globalMemSize = -1;
    std::int64_t globalCacheSize = -1;
    std::int64_t cacheLineSize = -1;
    std::int64_t localMemSize = -1;
    std::int64_t maxMemAllocSize = -1;
    std::int64_t maxComputeUnits = -1;
    std::int64_t maxWorkGroupSize = -1;
    std::int64_t vectorWidthInt = -1;
    /// The MHz value times 2^20.
    double maxClockFrequency = -1.0;
    /// CL_DEVICE_TYPE; 0 when the query failed.
    cl_device_type type = 0;
};

struct Platform {
    std::vector<std::shared_ptr<Device>> devices;
    cl_platform_id clPlatformID = nullptr;
    std::string profile, version, vendor, name, extensions;
};

/// CPU gives kind_cpu, GPU kind_gpu, anything else (accelerator, custom, several bits, no type
/// or a null device) kind_other.
int device_kind_of(const Device* device);
int device_kind_of_type(cl_device_type type);

std::size_t platform_count();
/// Throws "invalid platform ID" for an index at or beyond the count.
Platform platform(std::size_t index);
std::shared_ptr<Device> device(cl_device_id id, std::uint64_t platform_index);
/// Every device of every platform, platform 0 first.
std::vector<std::shared_ptr<Device>> all_devices();

} // namespace korvell::opencl::clHelper
