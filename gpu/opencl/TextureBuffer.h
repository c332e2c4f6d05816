#pragma once

#include "gpu/opencl/TextureObject.h"

namespace korvell::opencl {

/// A texture stored as one OpenCL buffer (the storage of CPU devices): a 16-byte header of width,
/// height, depth and storage format (32-bit unsigned integers, the format numbered as
/// TextureDesc::PixelFormat) followed by the texels in the layout of TextureHolder::get_contents.
/// The kernels' texture layer reads it (gpu/kernels/texture.h). Owns the buffer.
class TextureBuffer final : public TextureObject {
public:
    /// Bytes in front of the texels.
    static constexpr std::size_t header_size = 16;

    /// See korvell::TextureHolder::Make; fails as an image would ("Unable to create texture: "
    /// and the status). Throws std::runtime_error or texture::memory_exception.
    TextureBuffer(const void* command_queue, const TextureDesc& desc, const float* from_memory, bool is_device_memory);

    /// The OpenCL buffer, header included.
    const void* get_memory() const override;
    void* get_memory() override;
    Error get_contents(void* buffer, std::size_t length) override;
    Error copy_to_buffer(void* buffer) override;
    void fill(const float* from_memory, bool is_device_memory) override;

private:
    void copy_from_device(cl_mem source);

    mem_handle buffer_;
};

} // namespace korvell::opencl
