#pragma once

#include "gpu/opencl/OpenCL.h"

#include <utility>

namespace korvell::opencl {

/// The one owner of one reference to an OpenCL object: destruction releases it, a copy retains
/// another reference, a move empties the source.
template <typename T, cl_int (*Retain)(T), cl_int (*Release)(T)>
class handle {
public:
    handle() noexcept = default;
    /// Takes ownership of the reference the caller holds (the result of a clCreate* call).
    explicit handle(T raw) noexcept : raw_(raw) {}
    /// Retains a new reference of an object owned elsewhere.
    static handle Retained(T raw) noexcept {
        if (raw) Retain(raw);
        return handle(raw);
    }

    handle(const handle& other) noexcept : raw_(other.raw_) {
        if (raw_) Retain(raw_);
    }
    handle(handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    handle& operator=(handle other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~handle() {
        if (raw_) Release(raw_);
    }

    T get() const noexcept { return raw_; }
    explicit operator bool() const noexcept { return raw_ != nullptr; }

private:
    T raw_ = nullptr;
};

using context_handle = handle<cl_context, clRetainContext, clReleaseContext>;
using queue_handle = handle<cl_command_queue, clRetainCommandQueue, clReleaseCommandQueue>;
using program_handle = handle<cl_program, clRetainProgram, clReleaseProgram>;
using kernel_handle = handle<cl_kernel, clRetainKernel, clReleaseKernel>;
using mem_handle = handle<cl_mem, clRetainMemObject, clReleaseMemObject>;
using event_handle = handle<cl_event, clRetainEvent, clReleaseEvent>;

} // namespace korvell::opencl
