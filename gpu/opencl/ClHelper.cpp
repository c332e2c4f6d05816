/*
 * Lists the OpenCL platforms and devices as plain Platform and Device records. platform re-reads
 * the platform count and IDs, reads the platform's five strings, then lists its devices of every
 * type and builds one Device per ID through device. all_devices repeats this for every platform
 * index. Every query goes through check, which throws std::runtime_error with the status and a
 * fixed text for the call, so one failed query stops the whole listing. The only failures that do
 * not throw are a platform with no devices and an unreadable device type.
 */
#include "gpu/opencl/ClHelper.h"

#include <stdexcept>

namespace korvell::opencl::clHelper {

namespace {

void check(cl_int status, const char* call) {
    if (status != CL_SUCCESS)
        throw std::runtime_error("opencl call returned error " + std::to_string(status) + " in " + call);
}

std::string platform_string(cl_platform_id id, cl_platform_info what, const char* call) {
    // One byte less than the buffer is offered, so the last byte stays zero and the returned
    // string always ends inside the vector. A value too long for the offered size makes the query
    // fail and throw.
    std::vector<char> buffer(10000, '\0');
    check(clGetPlatformInfo(id, what, buffer.size() - 1, buffer.data(), nullptr), call);
    return buffer.data();
}

std::string device_string(cl_device_id id, cl_device_info what, const char* call) {
    std::vector<char> buffer(10000, '\0');
    check(clGetDeviceInfo(id, what, buffer.size() - 1, buffer.data(), nullptr), call);
    return buffer.data();
}

// `Raw` must be the exact type the query returns, because its size is passed as the size of the
// result. The value is then widened to std::int64_t.
template <typename Raw>
std::int64_t device_number(cl_device_id id, cl_device_info what, const char* call) {
    Raw value{};
    check(clGetDeviceInfo(id, what, sizeof(value), &value, nullptr), call);
    return static_cast<std::int64_t>(value);
}

} // namespace

// Compared for equality, not tested bit by bit, so a type with several bits set gives kind_other.
int device_kind_of_type(cl_device_type type) {
    if (type == CL_DEVICE_TYPE_CPU) return kind_cpu;
    if (type == CL_DEVICE_TYPE_GPU) return kind_gpu;
    return kind_other;
}

int device_kind_of(const Device* device) { return device ? device_kind_of_type(device->type) : kind_other; }

std::size_t platform_count() {
    cl_uint count = 0;
    // A zero count with a null list only reads how many platforms there are.
    check(clGetPlatformIDs(0, nullptr, &count), "GetPlatformIDs(0,0,&numPlatforms)");
    return count;
}

Platform platform(std::size_t index) {
    // The count and the ID list are read again on every call, so all_devices repeats both queries
    // for each platform.
    const std::size_t count = platform_count();
    if (index >= count) throw std::runtime_error("invalid platform ID");
    std::vector<cl_platform_id> ids(count);
    check(clGetPlatformIDs(static_cast<cl_uint>(count), ids.data(), nullptr),
          "GetPlatformIDs(numPlatforms,clPlatformIDs,0)");
    Platform result;
    result.clPlatformID = ids[index];
    result.profile = platform_string(result.clPlatformID, CL_PLATFORM_PROFILE,
                                     "GetPlatformInfo(clPlatformID,0x0900,10000,buffer,0)");
    result.version = platform_string(result.clPlatformID, CL_PLATFORM_VERSION,
                                     "GetPlatformInfo(clPlatformID,0x0901,10000,buffer,0)");
    result.vendor = platform_string(result.clPlatformID, CL_PLATFORM_VENDOR,
                                    "GetPlatformInfo(clPlatformID,0x0903,10000,buffer,0)");
    result.name = platform_string(result.clPlatformID, CL_PLATFORM_NAME,
                                  "GetPlatformInfo(clPlatformID,0x0902,10000,buffer,0)");
    result.extensions = platform_string(result.clPlatformID, CL_PLATFORM_EXTENSIONS,
                                        "GetPlatformInfo(clPlatformID,0x0904,10000,buffer,0)");
    cl_uint device_count = 0;
    const cl_int status = clGetDeviceIDs(result.clPlatformID, CL_DEVICE_TYPE_ALL, 0, nullptr, &device_count);
    // A platform without devices returns its strings and an empty device list instead of throwing.
    if (status == CL_DEVICE_NOT_FOUND) return result;
    check(status, "GetDeviceIDs(clPlatformID,0xFFFFFFFF,0,0,&numDevices)");
    std::vector<cl_device_id> device_ids(device_count);
    check(clGetDeviceIDs(result.clPlatformID, CL_DEVICE_TYPE_ALL, device_count, device_ids.data(), nullptr),
          "GetDeviceIDs(clPlatformID,0xFFFFFFFF,numDevices,clDeviceIDs,0)");
    // Each Device records the index this platform was asked for.
    for (const cl_device_id id : device_ids) result.devices.push_back(device(id, index));
    return result;
}

// Reads each numeric and string property in turn. Any failed query throws, and no Device is
// returned.
std::shared_ptr<Device> device(cl_device_id id, std::uint64_t platform_index) {
    auto result = std::make_shared<Device>();
    result->platformIndex = platform_index;
    result->clDeviceID = id;
    result->globalMemSize = device_number<cl_ulong>(
        id, CL_DEVICE_GLOBAL_MEM_SIZE,
        "GetDeviceInfo(clDeviceID,0x101F, sizeof(device->globalMemSize),&device->globalMemSize,0)");
    result->globalCacheSize = device_number<cl_ulong>(
        id, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE,
        "GetDeviceInfo(clDeviceID,0x101E, sizeof(device->globalCacheSize),&device->globalCacheSize,0)");
    result->localMemSize = device_number<cl_ulong>(
        id, CL_DEVICE_LOCAL_MEM_SIZE,
        "GetDeviceInfo(clDeviceID,0x1023, sizeof(device->localMemSize),&device->localMemSize,0)");
    result->maxMemAllocSize = device_number<cl_ulong>(
        id, CL_DEVICE_MAX_MEM_ALLOC_SIZE,
        "GetDeviceInfo(clDeviceID,0x1010, sizeof(device->maxMemAllocSize),&device->maxMemAllocSize,0)");
    result->maxComputeUnits = device_number<cl_uint>(
        id, CL_DEVICE_MAX_COMPUTE_UNITS, "GetDeviceInfo(clDeviceID,0x1002, sizeof(maxComputeUnits),&maxComputeUnits,0)");
    // The runtime reports megahertz, and the value is scaled by 2^20. For example, 1500 MHz is
    // stored as 1,572,864,000.
    result->maxClockFrequency =
        static_cast<double>(device_number<cl_uint>(
            id, CL_DEVICE_MAX_CLOCK_FREQUENCY,
            "GetDeviceInfo(clDeviceID,0x100C, sizeof(maxClockFrequency),&maxClockFrequency,0)")) *
        1048576.0;
    result->vectorWidthInt = device_number<cl_uint>(
        id, CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT,
        "GetDeviceInfo(clDeviceID,0x1008, sizeof(vectorWidthInt),&vectorWidthInt,0)");
    result->cacheLineSize = device_number<cl_uint>(
        id, CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE,
        "GetDeviceInfo(clDeviceID,0x101D, sizeof(cacheLineSize),&cacheLineSize,0)");
    // This query returns a size_t, hence the wider template type.
    result->maxWorkGroupSize = device_number<std::size_t>(
        id, CL_DEVICE_MAX_WORK_GROUP_SIZE,
        "GetDeviceInfo(clDeviceID,0x1004, sizeof(maxWorkGroupSize),&maxWorkGroupSize,0)");
    result->name = device_string(id, CL_DEVICE_NAME, "GetDeviceInfo(clDeviceID,0x102B, 10000,buffer,0)");
    result->vendor = device_string(id, CL_DEVICE_VENDOR, "GetDeviceInfo(clDeviceID,0x102C, 10000,buffer,0)");
    // The one query whose failure does not throw: the type becomes 0, which device_kind_of_type
    // maps to kind_other.
    if (clGetDeviceInfo(id, CL_DEVICE_TYPE, sizeof(result->type), &result->type, nullptr) != CL_SUCCESS)
        result->type = 0;
    return result;
}

// Platforms are visited in index order, and each one's devices are appended in the runtime's
// order. A throw from any platform drops the partial list.
std::vector<std::shared_ptr<Device>> all_devices() {
    std::vector<std::shared_ptr<Device>> devices;
    const std::size_t count = platform_count();
    for (std::size_t index = 0; index < count; ++index) {
        const Platform found = platform(index);
        devices.insert(devices.end(), found.devices.begin(), found.devices.end());
    }
    return devices;
}

} // namespace korvell::opencl::clHelper
