/*
 * Uploads a frame of 32-bit float RGBA pixels into a texture, at construction and again on each
 * set() that is given a buffer. A float32 frame already on the device, with the default kernel,
 * goes straight into a new texture; every other case puts the frame behind a staging buffer,
 * checks its length and runs the kernel to fill a new texture of the frame's size. get_texture()
 * returns what the last upload left.
 */
#include "gpu/Rgba2Texture.h"

#include "gpu/MemoryHolder.h"
#include "gpu/TextureHolder.h"

#include <stdexcept>

namespace korvell {

namespace {
// The frame always holds four floats per pixel, whatever the texture's format: a 1920 x 1080 frame
// needs 33,177,600 bytes.
constexpr std::size_t bytes_per_pixel = 4 * sizeof(float);
}

Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
                           bool is_device_buffer, bool half_float, const std::string& kernel_name,
                           bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_buffer_to_texture") {
    set(buffer, width, height, is_device_buffer);
}

void Rgba2Texture::set(const float* buffer, std::size_t width, std::size_t height, bool is_device_buffer) {
    width_ = width;
    height_ = height;
    is_device_buffer_ = is_device_buffer;
    // Without a buffer only the size and the device flag are recorded, and the previous texture
    // stays.
    if (!buffer) return;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.pixel_format = half_float_ ? TextureDesc::PixelFormat::float16 : TextureDesc::PixelFormat::float32;
    const void* queue = get_command_queue();

    // True only for the default kernel, a float32 texture and a device buffer together.
    if (!(custom_kernel_ || half_float_ || !is_device_buffer)) {
        // A float32 frame already on the device is copied on the device, never through the host.
        texture_ = TextureHolder::Make(queue, desc, buffer, true);
        return;
    }

    auto texture = TextureHolder::Make(queue, desc, nullptr, false);
    const std::size_t needed = width * height * bytes_per_pixel;
    // A device buffer is wrapped as given, so its own length is what the check below sees; host
    // memory is passed with the frame's byte count.
    std::shared_ptr<MemoryHolder> staging = is_device_buffer ? MemoryHolder::Make(queue, buffer)
                                                             : MemoryHolder::Make(queue, buffer, needed, 1);
    // The kernel reads width x height pixels without bounds: a short buffer must not get there.
    if (staging->get_length() < needed)
        throw std::runtime_error("Rgba2Texture::set: device buffer of " + std::to_string(staging->get_length()) +
                                 " bytes is smaller than the " + std::to_string(needed) + " bytes of the frame");
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(staging, 0);
        encoder.set(texture, 1);
        return CommandEncoder::Size::From(texture);
    });
    // The texture is stored only after the kernel is enqueued, so a throw for a short buffer
    // leaves the previous texture in place.
    texture_ = std::move(texture);
}

std::shared_ptr<TextureHolder> Rgba2Texture::get_texture() { return texture_; }

} // namespace korvell
