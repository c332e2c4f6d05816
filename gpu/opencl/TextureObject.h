#pragma once

#include "gpu/textures/TextureHolder.h"
#include "gpu/opencl/Context.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

/// The image channel type of a pixel format (8- and 16-bit formats are normalised). Throws
/// texture::memory_exception for uint32 and for values outside the enumeration.
cl_channel_type texture_channel_type(TextureDesc::PixelFormat format);
/// The image type of a texture type. Throws texture::memory_exception for an unknown type.
cl_mem_object_type texture_image_type(TextureDesc::Type type);
/// "Unable to create texture: <status>".
std::runtime_error texture_create_error(cl_int status);

/// The device had no memory for a texture (CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_OUT_OF_RESOURCES,
/// CL_OUT_OF_HOST_MEMORY): worth a second try once idle textures are released.
class allocation_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Throws the failure to create a texture's memory object or to fill it (a graphics card backs
/// the object at its first command): allocation_error for the statuses of a device out of memory
/// (opencl::is_out_of_memory), else texture_create_error(status).
[[noreturn]] void throw_texture_allocation_error(cl_int status);
/// Throws texture::memory_exception unless the description has 4 channels.
void check_texture_channels(const TextureDesc& desc);
/// width x height x depth x channels x bytes per component.
std::uint64_t texture_length(const TextureDesc& desc);

/// What a texture has in either storage (TextureHolder for images, TextureBuffer for buffers): its
/// queue and its description, which fixes the sizes and the length of its contents.
class TextureObject : public korvell::TextureHolder, public Context {
public:
    const void* get_command_queue() const override;
    Error get_contents_vector(std::vector<float>& buffer) override;
    std::uint64_t get_width() const override;
    std::uint64_t get_height() const override;
    std::uint64_t get_depth() const override;
    std::uint64_t get_channels() const override;
    std::uint64_t get_length() const override;
    TextureDesc::PixelFormat get_pixel_format() const override;
    TextureDesc::Type get_type() const override;
    TextureDesc get_desc() const override;

    /// New contents as Make takes them, for a texture that serves again (texture_pool): host
    /// memory of get_length() bytes (written before the call returns) or, with
    /// `is_device_memory`, an OpenCL buffer or 2D image copied on the device; nothing for null.
    /// Throws as Make does.
    virtual void fill(const float* from_memory, bool is_device_memory) = 0;
    /// Replaces the label of the description (it takes no part in comparisons).
    void relabel(const std::string& label) { desc_.label = label; }
    /// Whether a kernel of another command queue than the texture's own was given the texture:
    /// its work there may still read the texture when the last owner lets go, so the texture must
    /// not serve another request of its own queue.
    bool used_on_other_queues() const noexcept { return used_on_other_queues_.load(std::memory_order_relaxed); }
    /// Records a use by a kernel of `command_queue`.
    void note_use_on(const void* command_queue) const noexcept {
        if (command_queue != static_cast<const void*>(queue())) used_on_other_queues_.store(true, std::memory_order_relaxed);
    }

protected:
    /// Throws std::runtime_error when the queue's device or context cannot be read.
    TextureObject(const void* command_queue, const TextureDesc& desc);

    /// The type of a device memory object to copy initial contents from, after checking that it
    /// can fill the texture: a buffer of get_length() bytes or more, or a 2D image that covers a 2D
    /// texture (of the texture's format, where the copy needs it). Throws as Make does,
    /// "Unable to copy image from object buffer type <type>" for other objects.
    cl_mem_object_type check_device_source(cl_mem source, bool same_format);

    TextureDesc desc_;

private:
    mutable std::atomic<bool> used_on_other_queues_{false};
};

} // namespace korvell::opencl
