/*
 * Reads a texture into a float RGBA frame, all inside the constructor, after refusing a missing
 * source or target. A device buffer is wrapped and size-checked, then filled by the kernel or by a
 * direct copy from the texture. A host frame either receives the kernel's output through a staging
 * buffer or is read straight from a float32 texture. An error from any copy or read is turned into
 * std::runtime_error at the end.
 */
#include "gpu/RgbaFromTexture.h"

#include "gpu/MemoryHolder.h"
#include "gpu/TextureHolder.h"

#include <stdexcept>

namespace korvell {

RgbaFromTexture::RgbaFromTexture(void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& source,
                                 bool is_device_buffer, bool half_float, const std::string& kernel_name,
                                 bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      is_device_buffer_(is_device_buffer),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_texture_to_buffer") {
    if (!source) throw std::runtime_error("RgbaFromTexture: no source texture");
    if (!buffer) throw std::runtime_error("RgbaFromTexture: no target buffer");
    // Sixteen bytes per pixel: a 640 x 480 texture needs 4,915,200 bytes.
    const std::size_t needed = source->get_width() * source->get_height() * 4 * sizeof(float);
    // Bytes that are not 32-bit floats are converted by the kernel, never copied raw into the frame.
    const bool through_kernel =
        custom_kernel_ || half_float_ || source->get_pixel_format() != TextureDesc::PixelFormat::float32;

    // The grid follows the texture's size, with the texture bound at argument 0 and the target
    // buffer at 1.
    const auto run_kernel = [&](const std::shared_ptr<MemoryHolder>& target) {
        execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(source, 0);
            encoder.set(target, 1);
            return CommandEncoder::Size::From(source);
        });
    };
    const auto check_size = [&](const std::shared_ptr<MemoryHolder>& target) {
        if (target->get_length() < needed)
            throw std::runtime_error("RgbaFromTexture: device buffer of " + std::to_string(target->get_length()) +
                                     " bytes is smaller than the " + std::to_string(needed) + " bytes of the frame");
    };

    // A kernel run sets no error, so only the copy and read paths can reach the throw below.
    Error error;
    if (is_device_buffer) {
        const auto target = MemoryHolder::Make(command_queue, buffer);
        check_size(target);
        if (through_kernel) run_kernel(target);
        else error = source->copy_to_buffer(buffer);
    } else if (through_kernel) {
        // The kernel writes into this buffer of `needed` bytes, and get_contents then reads the
        // same count into the host frame.
        const auto staging = MemoryHolder::Make(command_queue, nullptr, needed, 1);
        run_kernel(staging);
        error = staging->get_contents(buffer, needed);
    } else {
        // The frame holds width x height pixels: a texture with more (a volume) is refused by the
        // read rather than written past the frame's end.
        error = source->get_contents(buffer, needed);
    }
    if (error) throw std::runtime_error("RgbaFromTexture: " + error.message());
}

} // namespace korvell
