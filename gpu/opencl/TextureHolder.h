#pragma once

#include "gpu/TextureHolder.h"
#include "gpu/opencl/Context.h"

namespace korvell::opencl {

/// An OpenCL image; owns the image handle.
class TextureHolder final : public korvell::TextureHolder, public Context {
public:
    /// See korvell::TextureHolder::Make. Throws std::runtime_error or texture::memory_exception.
    TextureHolder(const void* command_queue, const TextureDesc& desc, const float* from_memory, bool is_device_memory);

    const void* get_command_queue() const override;
    const void* get_memory() const override;
    void* get_memory() override;
    Error get_contents(void* buffer, std::size_t length) override;
    Error get_contents_vector(std::vector<float>& buffer) override;
    Error copy_to_buffer(void* buffer) override;
    std::uint64_t get_width() const override;
    std::uint64_t get_height() const override;
    std::uint64_t get_depth() const override;
    std::uint64_t get_channels() const override;
    std::uint64_t get_length() const override;
    TextureDesc::PixelFormat get_pixel_format() const override;
    TextureDesc::Type get_type() const override;
    TextureDesc get_desc() const override;

private:
    void copy_from_device(cl_mem source);

    TextureDesc desc_;
    mem_handle image_;
};

} // namespace korvell::opencl
