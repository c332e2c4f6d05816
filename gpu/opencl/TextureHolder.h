#pragma once

#include "gpu/opencl/TextureObject.h"

namespace korvell::opencl {

/// A texture stored as an OpenCL image (the storage of graphics cards); owns the image handle.
class TextureHolder final : public TextureObject {
public:
    /// See korvell::TextureHolder::Make. Throws std::runtime_error or texture::memory_exception.
    TextureHolder(const void* command_queue, const TextureDesc& desc, const float* from_memory, bool is_device_memory);

    const void* get_memory() const override;
    void* get_memory() override;
    Error get_contents(void* buffer, std::size_t length) override;
    Error copy_to_buffer(void* buffer) override;
    void fill(const float* from_memory, bool is_device_memory) override;

private:
    void copy_from_device(cl_mem source);

    mem_handle image_;
};

} // namespace korvell::opencl
