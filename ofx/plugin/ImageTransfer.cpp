/*
 * Connects host images to the texture transfer classes. Each constructor works out where the host
 * image's rows start, and for downloads which texture region to read, before the base class does
 * the copy. copy_image_window moves a window between two images without any texture.
 */
#include "ofx/plugin/ImageTransfer.h"

#include "gpu/transfer/QueueForMemory.h"
#include "gpu/opencl/FrameCopy.h"

#include <cstring>

namespace korvell {

// Starts at the image's top-left bound pixel, so the texture covers the whole image, width by
// height.
Image2Texture::Image2Texture(const void* command_queue, const ofx::ImageBuffer& image, bool is_device_buffer,
                             bool half_float, const std::string& kernel_name, bool wait_until_completed,
                             const std::string& library_path)
    : Rgba2Texture(command_queue, image.rows_at(image.bounds.x1, image.bounds.y1, is_device_buffer),
                   static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), half_float,
                   kernel_name, wait_until_completed, library_path) {}

// The region is relative to the texture: a window from x 100 with a texture origin of 40 reads
// from texture column 60, for x2 - x1 columns.
ImageFromTexture::ImageFromTexture(void* command_queue, const ofx::ImageBuffer& image,
                                   const std::shared_ptr<TextureHolder>& texture, const OfxPointI& texture_origin,
                                   const OfxRectI& window, bool is_device_buffer, bool half_float,
                                   const std::string& kernel_name, bool wait_until_completed,
                                   const std::string& library_path)
    : RgbaFromTexture(command_queue, image.rows_at(window.x1, window.y1, is_device_buffer), texture,
                      {static_cast<std::size_t>(window.x1 - texture_origin.x),
                       static_cast<std::size_t>(window.y1 - texture_origin.y),
                       static_cast<std::size_t>(window.x2 - window.x1), static_cast<std::size_t>(window.y2 - window.y1)},
                      half_float, kernel_name, wait_until_completed, library_path) {}

void copy_image_window(const ofx::ImageBuffer& source, const ofx::ImageBuffer& output, const OfxRectI& window,
                       bool is_device_buffer, const void* command_queue) {
    const auto width = static_cast<std::size_t>(window.x2 - window.x1);
    const auto height = static_cast<std::size_t>(window.y2 - window.y1);
    if (is_device_buffer) {
        opencl::copy_rows(command_queue, source.rows_at(window.x1, window.y1, true),
                          output.rows_at(window.x1, window.y1, true), width, height);
        // The frame is the host's when the action returns.
        finish_queue(command_queue);
        return;
    }
    // Host rows are copied one at a time because each image keeps its own pitch; a row is the
    // width times four floats.
    const std::size_t row_bytes = width * 4 * sizeof(float);
    for (int y = window.y1; y < window.y2; ++y)
        std::memcpy(const_cast<void*>(output.rows_at(window.x1, y, false).data), source.rows_at(window.x1, y, false).data,
                    row_bytes);
}

} // namespace korvell
