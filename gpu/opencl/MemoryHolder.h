#pragma once

#include "gpu/textures/MemoryHolder.h"
#include "gpu/opencl/Context.h"

namespace korvell::opencl {

/// An OpenCL buffer: one it made, or a reference of its own to a wrapped buffer.
class MemoryHolder final : public korvell::MemoryHolder, public Context {
public:
    /// A new buffer. Throws std::runtime_error.
    MemoryHolder(const void* command_queue, const void* buffer, std::size_t length, int mem_flags);
    /// Wraps a buffer object. Throws std::runtime_error.
    MemoryHolder(const void* command_queue, const void* memory_object);

    std::uint64_t get_length() const override;
    const void* get_memory() const override;
    void* get_memory() override;
    const void* get_pointer() const override;
    void* get_pointer() override;
    Error get_contents(void* buffer, std::size_t length) override;
    Error get_contents_vector(std::vector<std::uint8_t>& buffer) override;

private:
    mem_handle memory_;
    cl_mem raw_ = nullptr; // the same handle, addressable for get_pointer()
    std::uint64_t length_ = 0;
};

} // namespace korvell::opencl
