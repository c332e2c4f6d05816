#pragma once

#include "gpu/transfer/Rgba2Texture.h"
#include "gpu/transfer/RgbaFromTexture.h"
#include "ofx/plugin/ImageBuffer.h"

#include <memory>
#include <string>

namespace korvell {

/// Uploads a whole host image (its bounds, rows as the host lays them out) into a new texture.
/// The image must be float RGBA with rows of at least its width (checked by the render path).
class Image2Texture : public Rgba2Texture {
public:
    Image2Texture(const void* command_queue, const ofx::ImageBuffer& image, bool is_device_buffer, bool half_float,
                  const std::string& kernel_name, bool wait_until_completed, const std::string& library_path);
};

/// Downloads the part of a texture that covers `window` into a host image. The texture holds the
/// pixels from `texture_origin` on (pixel coordinates); `window` lies inside both the texture and
/// the image. The copy happens in the constructor.
class ImageFromTexture : public RgbaFromTexture {
public:
    ImageFromTexture(void* command_queue, const ofx::ImageBuffer& image, const std::shared_ptr<TextureHolder>& texture,
                     const OfxPointI& texture_origin, const OfxRectI& window, bool is_device_buffer, bool half_float,
                     const std::string& kernel_name, bool wait_until_completed, const std::string& library_path);
};

/// Copies `window` of `source` into the same pixels of `output`, unchanged: in host memory row by
/// row; in buffer objects (`is_device_buffer`) on `command_queue`, waiting until the copy has
/// finished. Both images are float RGBA and the window lies inside both (checked by the render
/// path). Throws std::runtime_error when a device copy fails.
void copy_image_window(const ofx::ImageBuffer& source, const ofx::ImageBuffer& output, const OfxRectI& window,
                       bool is_device_buffer, const void* command_queue);

} // namespace korvell
