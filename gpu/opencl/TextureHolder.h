#pragma once

#include "gpu/TextureHolder.h"
#include "gpu/opencl/Context.h"

#include <stdexcept>

namespace korvell::opencl {

/// The image channel type of a pixel format (8- and 16-bit formats are normalised). Throws
/// texture::memory_exception for uint32 and for values outside the enumeration.
cl_channel_type texture_channel_type(TextureDesc::PixelFormat format);
/// The image type of a texture type. Throws texture::memory_exception for an unknown type.
cl_mem_object_type texture_image_type(TextureDesc::Type type);
/// "Unable to create texture: <status>".
std::runtime_error texture_create_error(cl_int status);
/// Throws texture::memory_exception unless the description has 4 channels.
void check_texture_channels(const TextureDesc& desc);
/// width x height x depth x channels x bytes per component.
std::uint64_t texture_length(const TextureDesc& desc);

/// A texture stored as an OpenCL image (the storage of graphics cards); owns the image handle.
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
