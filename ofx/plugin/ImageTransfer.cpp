#include "ofx/plugin/ImageTransfer.h"

namespace korvell {

Image2Texture::Image2Texture(const void* command_queue, const ofx::ImageBuffer& image, bool is_device_buffer,
                             bool half_float, const std::string& kernel_name, bool wait_until_completed,
                             const std::string& library_path)
    : Rgba2Texture(command_queue, image.rows_at(image.bounds.x1, image.bounds.y1, is_device_buffer),
                   static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), half_float,
                   kernel_name, wait_until_completed, library_path) {}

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

} // namespace korvell
