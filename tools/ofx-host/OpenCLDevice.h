#pragma once

#include "core/Error.h"
#include "core/Expected.h"

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace korvell::ofx::host {

template <auto Release>
struct cl_releaser {
    template <typename T>
    void operator()(T* raw) const noexcept {
        Release(raw);
    }
};
using cl_context_handle = std::unique_ptr<std::remove_pointer_t<cl_context>, cl_releaser<&clReleaseContext>>;
using cl_queue_handle = std::unique_ptr<std::remove_pointer_t<cl_command_queue>, cl_releaser<&clReleaseCommandQueue>>;
using cl_mem_handle = std::unique_ptr<std::remove_pointer_t<cl_mem>, cl_releaser<&clReleaseMemObject>>;

/// The host's own OpenCL device, context and queue, as a GPU host lends them to a plug-in.
class OpenCLDevice {
public:
    /// The first device of the first platform that has one.
    static expected<std::unique_ptr<OpenCLDevice>, Error> Make();

    cl_context context() const { return context_.get(); }
    cl_command_queue queue() const { return queue_.get(); }
    const std::string& name() const { return name_; }

    /// A read-write buffer of `bytes` bytes; empty on failure.
    cl_mem_handle make_buffer(std::size_t bytes) const;

private:
    OpenCLDevice() = default;
    cl_context_handle context_;
    cl_queue_handle queue_;
    std::string name_;
};

} // namespace korvell::ofx::host
