/*
 * Copies a 2D texture, or a rectangle of it, into float RGBA rows in host or device memory.
 * Everything happens inside the constructors, which check their arguments and then call copy. copy
 * reads a float32 texture straight into the rows with opencl::read_texture_rows. For any other
 * format, for half_float or for a named kernel, it runs the kernel over the whole texture into a
 * pooled packed buffer. It then copies only the region's rows out with opencl::copy_rows. Runtime
 * errors on either path are rethrown with the class name in front.
 */
#include "gpu/transfer/RgbaFromTexture.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/transfer/StagingBuffers.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/opencl/FrameCopy.h"

#include <stdexcept>

namespace korvell {

namespace {
// 16 bytes per pixel, which is also the pitch unit of the packed staging rows.
constexpr std::size_t bytes_per_pixel = 4 * sizeof(float);
}

RgbaFromTexture::RgbaFromTexture(void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& source,
                                 bool is_device_buffer, bool half_float, const std::string& kernel_name,
                                 bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      is_device_buffer_(is_device_buffer),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_texture_to_buffer") {
    // Both pointers are checked before any work is enqueued.
    if (!source) throw std::runtime_error("RgbaFromTexture: no source texture");
    if (!buffer) throw std::runtime_error("RgbaFromTexture: no target buffer");
    // The frame holds width x height pixels: a texture with more (a volume) is refused rather
    // than written past the frame's end.
    if (source->get_depth() != 1 || source->get_type() != TextureDesc::Type::texture_2d)
        throw std::runtime_error("RgbaFromTexture: only 2D textures go into a frame");
    // The frame is packed rows at offset 0, and the region is the whole texture.
    FrameRows rows;
    rows.data = buffer;
    rows.on_device = is_device_buffer;
    copy(rows, source, {0, 0, source->get_width(), source->get_height()});
}

// rows may carry a pitch and an offset here. There is no depth check, but copy still refuses any
// type other than texture_2d.
RgbaFromTexture::RgbaFromTexture(void* command_queue, const FrameRows& rows,
                                 const std::shared_ptr<TextureHolder>& source, const Region& region, bool half_float,
                                 const std::string& kernel_name, bool wait_until_completed,
                                 const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      is_device_buffer_(rows.on_device),
      half_float_(half_float),
      custom_kernel_(kernel_name != "kernel_texture_to_buffer") {
    if (!source) throw std::runtime_error("RgbaFromTexture: no source texture");
    if (!rows.data) throw std::runtime_error("RgbaFromTexture: no target buffer");
    copy(rows, source, region);
}

void RgbaFromTexture::copy(const FrameRows& rows, const std::shared_ptr<TextureHolder>& source, const Region& region) {
    // An empty region throws, and so does one past the right or bottom edge. For example, x 1800
    // with width 200 on a 1920-wide texture gives 2000 > 1920.
    if (region.width == 0 || region.height == 0 || region.x + region.width > source->get_width() ||
        region.y + region.height > source->get_height() || source->get_type() != TextureDesc::Type::texture_2d)
        throw std::runtime_error("RgbaFromTexture: region outside the texture");
    const void* queue = get_command_queue();
    // Bytes that are not 32-bit floats are converted by the kernel, never copied raw into the frame.
    const bool through_kernel =
        custom_kernel_ || half_float_ || source->get_pixel_format() != TextureDesc::PixelFormat::float32;
    // Both paths sit inside the try, so read, kernel and copy failures all get the prefix;
    // exception types not derived from std::runtime_error pass unchanged.
    try {
        if (!through_kernel) {
            // Only the region's pixels are read, laid out as rows says.
            opencl::read_texture_rows(queue, *source, {region.x, region.y, region.width, region.height}, rows);
            return;
        }
        // The kernel writes the whole texture packed; the region's rows go on from there.
        const std::size_t width = source->get_width(), height = source->get_height();
        // Sized for the whole texture, not the region, since the kernel writes every pixel of it.
        const std::shared_ptr<MemoryHolder> staging = staging_buffer(queue, width * height * bytes_per_pixel);
        // Argument 0 is the texture and argument 1 the packed buffer; the grid is sized from the
        // texture.
        execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(source, 0);
            encoder.set(staging, 1);
            return CommandEncoder::Size::From(source);
        });
        FrameRows packed;
        packed.data = staging->get_memory();
        packed.on_device = true;
        // The pitch is given explicitly as the texture's full width, because the region may be
        // narrower.
        packed.row_bytes = static_cast<std::ptrdiff_t>(width * bytes_per_pixel);
        // For region x 100, y 50 on a 1920-wide texture: (50 x 1920 + 100) x 16 = 1,537,600 bytes.
        packed.offset = (region.y * width + region.x) * bytes_per_pixel;
        // Copies region.width x region.height pixels, each side stepping by its own pitch.
        opencl::copy_rows(queue, packed, rows, region.width, region.height);
    } catch (const std::runtime_error& error) {
        // The caught message is kept and only the class name is put in front.
        throw std::runtime_error(std::string("RgbaFromTexture: ") + error.what());
    }
}

} // namespace korvell
