/*
 * Wraps an OpenCL buffer for the generic memory holder interface. One constructor creates a
 * buffer, optionally filled from host memory; the other takes its own reference to an existing
 * buffer and reads its size. Both keep the owning handle in memory_ and the raw object in raw_,
 * which get_pointer hands out by address. get_contents reads the whole buffer back with a blocking
 * read on the Context base's queue.
 */
#include "gpu/opencl/MemoryHolder.h"

#include "gpu/opencl/KernelEvents.h"

#include <stdexcept>
#include <string>

namespace korvell::opencl {

MemoryHolder::MemoryHolder(const void* command_queue, const void* buffer, std::size_t length, int mem_flags)
    : Context(command_queue), length_(length) {
    // A zero length is refused before clCreateBuffer is called.
    if (length == 0) throw std::runtime_error("Device memory could not be allocated with size: 0");
    cl_mem_flags flags = CL_MEM_READ_WRITE;
    // Host data is copied in at creation; bit 8 of mem_flags is only looked at when no host data
    // is given.
    if (buffer) flags |= CL_MEM_COPY_HOST_PTR;
    else if (mem_flags & 8) flags |= CL_MEM_HOST_NO_ACCESS;
    cl_int status = CL_SUCCESS;
    memory_ = mem_handle(clCreateBuffer(context.get(), flags, length, const_cast<void*>(buffer), &status));
    last_error = status;
    if (last_error != CL_SUCCESS || !memory_)
        throw std::runtime_error("Device memory could not be allocated with size: " + std::to_string(length));
    // Counted only after creation succeeded.
    count_memory_object(length);
    raw_ = memory_.get();
}

MemoryHolder::MemoryHolder(const void* command_queue, const void* memory_object) : Context(command_queue) {
    const auto object = static_cast<cl_mem>(const_cast<void*>(memory_object));
    cl_mem_object_type type = 0;
    // A null object takes the same error path as a failed query.
    last_error = object ? clGetMemObjectInfo(object, CL_MEM_TYPE, sizeof(type), &type, nullptr) : CL_INVALID_MEM_OBJECT;
    if (last_error != CL_SUCCESS) throw std::runtime_error("Device memory could not bind with device handler object");
    // Images and other non-buffer objects are refused.
    if (type != CL_MEM_OBJECT_BUFFER) throw std::runtime_error("Device memory is not a memory object");
    std::size_t size = 0;
    last_error = clGetMemObjectInfo(object, CL_MEM_SIZE, sizeof(size), &size, nullptr);
    if (last_error != CL_SUCCESS) throw std::runtime_error("Device memory could not get memory size");
    // Retained only after every check passed, so a throw leaves no extra reference.
    memory_ = mem_handle::Retained(object);
    raw_ = object;
    length_ = size;
}

std::uint64_t MemoryHolder::get_length() const { return length_; }
const void* MemoryHolder::get_memory() const { return raw_; }
void* MemoryHolder::get_memory() { return raw_; }
// The address of raw_, valid while this holder lives; null when there is no object.
const void* MemoryHolder::get_pointer() const { return raw_ ? &raw_ : nullptr; }
void* MemoryHolder::get_pointer() { return raw_ ? &raw_ : nullptr; }

Error MemoryHolder::get_contents(void* buffer, std::size_t length) {
    if (!raw_) return Error(ErrorCode::memory_error, "Memory object is null");
    // The buffer must hold the whole object; extra space is left untouched.
    if (length < length_ || !buffer) return Error(ErrorCode::memory_error, "Buffer length not enough to copy memory object");
    // Blocking, so the host buffer is filled when this returns.
    last_error = clEnqueueReadBuffer(queue(), raw_, CL_TRUE, 0, length_, buffer, 0, nullptr, nullptr);
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Memory could not be read");
    return {};
}

Error MemoryHolder::get_contents_vector(std::vector<std::uint8_t>& buffer) {
    // Sized exactly to the object so the length check passes.
    buffer.resize(length_);
    return get_contents(buffer.data(), buffer.size());
}

} // namespace korvell::opencl
