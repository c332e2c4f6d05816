/*
 * Turns a frame of float RGBA rows into a texture, choosing one of three paths in set. A packed
 * float32 device frame is copied on the device by TextureHolder::Make. Other float32 frames are
 * written row by row with opencl::write_texture_rows. Float16 output or a named kernel goes
 * through a packed device buffer that the kernel reads into the texture. Both constructors only
 * forward to set, which may be called again for each frame. texture_ is replaced only after a path
 * has finished enqueuing, so a throw keeps the previous texture.
 */
#include "gpu/transfer/Rgba2Texture.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/transfer/StagingBuffers.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/opencl/FrameCopy.h"

#include <stdexcept>

namespace korvell {

namespace {
// Four float channels of 4 bytes: 16 bytes per pixel, the same figure FrameRows::pitch uses for
// packed rows.
constexpr std::size_t bytes_per_pixel = 4 * sizeof(float);
}

// custom_kernel_ is true for any kernel name but the default, and it forces the kernel path even
// for float32 output.
Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
                           bool is_device_buffer, bool half_float, const std::string& kernel_name,
                           bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_buffer_to_texture") {
    set(buffer, width, height, is_device_buffer);
}

Rgba2Texture::Rgba2Texture(const void* command_queue, const FrameRows& rows, std::size_t width, std::size_t height,
                           bool half_float, const std::string& kernel_name, bool wait_until_completed,
                           const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_buffer_to_texture") {
    set(rows, width, height);
}

// A plain pointer becomes packed rows at offset 0: row_bytes 0 means width x 16 bytes from row to
// row.
void Rgba2Texture::set(const float* buffer, std::size_t width, std::size_t height, bool is_device_buffer) {
    FrameRows rows;
    rows.data = buffer;
    rows.on_device = is_device_buffer;
    set(rows, width, height);
}

// Size and device flag are stored before the null check, so null data only records them and keeps
// the earlier texture.
void Rgba2Texture::set(const FrameRows& rows, std::size_t width, std::size_t height) {
    width_ = width;
    height_ = height;
    is_device_buffer_ = rows.on_device;
    if (!rows.data) return;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.pixel_format = half_float_ ? TextureDesc::PixelFormat::float16 : TextureDesc::PixelFormat::float32;
    const void* queue = get_command_queue();

    // The direct copy needs row_bytes 0 and offset 0. An explicit pitch takes the row-wise path
    // below, even when that pitch equals width x 16.
    if (rows.on_device && !rows.row_bytes && !rows.offset && !(custom_kernel_ || half_float_)) {
        // A packed float32 frame on the device (a buffer or a 2D image) is copied on the device.
        texture_ = TextureHolder::Make(queue, desc, static_cast<const float*>(rows.data), true);
        return;
    }

    // An empty texture of the chosen format, filled by one of the two paths below.
    auto texture = TextureHolder::Make(queue, desc, nullptr, false);
    if (!(custom_kernel_ || half_float_)) {
        // The region is the whole texture from (0, 0); the rows' pitch, offset and placement
        // decide how they are read.
        opencl::write_texture_rows(queue, *texture, {0, 0, width, height}, rows);
        texture_ = std::move(texture);
        return;
    }
    // The kernel reads width x height packed pixels: a packed device frame as it is, other rows
    // through a kept staging buffer.
    const std::size_t packed_bytes = width * height * bytes_per_pixel;
    std::shared_ptr<MemoryHolder> staging;
    // An explicit pitch equal to packed passes here, unlike the direct copy. For example, width
    // 1920 gives 30720 bytes, whether row_bytes is 0 or 30720.
    if (rows.on_device && rows.pitch(width) == static_cast<std::ptrdiff_t>(width * bytes_per_pixel) && !rows.offset) {
        staging = MemoryHolder::Make(queue, rows.data);
        // A 1920 x 1080 frame needs 1920 x 1080 x 16 = 33,177,600 bytes; a smaller buffer throws
        // before the kernel reads past its end.
        if (staging->get_length() < packed_bytes)
            throw std::runtime_error("Rgba2Texture::set: device buffer of " + std::to_string(staging->get_length()) +
                                     " bytes is smaller than the " + std::to_string(packed_bytes) +
                                     " bytes of the frame");
    } else {
        // Host rows, gaps, an offset or a negative pitch are first packed into a pooled buffer on
        // the same queue.
        staging = staging_buffer(queue, packed_bytes);
        FrameRows packed;
        packed.data = staging->get_memory();
        packed.on_device = true;
        opencl::copy_rows(queue, rows, packed, width, height);
    }
    // Argument 0 is the packed buffer and argument 1 the texture; the grid is sized from the
    // texture, so it covers width x height pixels.
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(staging, 0);
        encoder.set(texture, 1);
        return CommandEncoder::Size::From(texture);
    });
    texture_ = std::move(texture);
}

// Null until some set call had data.
std::shared_ptr<TextureHolder> Rgba2Texture::get_texture() { return texture_; }

} // namespace korvell
