/*
 * Finds an OpenCL device, builds the context and command queue a host lends to plug-ins, and makes
 * read-write buffers in that context. The handle types release each object when their owner is
 * destroyed.
 */
#include "tools/ofx-host/OpenCLDevice.h"

#include <vector>

namespace korvell::ofx::host {

expected<std::unique_ptr<OpenCLDevice>, Error> OpenCLDevice::Make() {
    cl_uint platform_count = 0;
    // The first call asks only for the count. An error or zero platforms ends the search before
    // anything is allocated.
    if (clGetPlatformIDs(0, nullptr, &platform_count) != CL_SUCCESS || platform_count == 0)
        return unexpected(Error{ErrorCode::not_found, "No OpenCL platform"});
    std::vector<cl_platform_id> platforms(platform_count);
    clGetPlatformIDs(platform_count, platforms.data(), nullptr);
    for (cl_platform_id platform : platforms) {
        cl_device_id device = nullptr;
        // Only one device is requested per platform; a platform with none, or an error, is
        // skipped.
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS || !device) continue;
        std::unique_ptr<OpenCLDevice> result(new OpenCLDevice());
        cl_int status = CL_SUCCESS;
        result->context_.reset(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status));
        // On continue, result goes out of scope and its handles release whatever was already
        // created.
        if (status != CL_SUCCESS) continue;
        result->queue_.reset(clCreateCommandQueue(result->context_.get(), device, 0, &status));
        if (status != CL_SUCCESS) continue;
        char name[256] = {};
        // Reading at most 255 bytes leaves the zeroed last byte as the terminator.
        clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof name - 1, name, nullptr);
        result->name_ = name;
        return result;
    }
    return unexpected(Error{ErrorCode::not_found, "No OpenCL device"});
}

cl_mem_handle OpenCLDevice::make_buffer(std::size_t bytes) const {
    cl_int status = CL_SUCCESS;
    cl_mem_handle buffer(clCreateBuffer(context_.get(), CL_MEM_READ_WRITE, bytes, nullptr, &status));
    // The handle is emptied, so callers test it rather than a status.
    if (status != CL_SUCCESS) buffer.reset();
    return buffer;
}

} // namespace korvell::ofx::host
