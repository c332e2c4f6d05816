#pragma once

#include "core/Error.h"
#include "gpu/Command.h"
#include "gpu/TextureDesc.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvell {
class TextureHolder;
}

namespace korvell::impl {

/// What the front class adds to a load: its layout check and whether textures are always 3D.
struct texture_layout_rules {
    std::function<Error(std::size_t width, std::size_t height, std::size_t depth)> check;
    bool volume = false;
};

/// The decoding and upload behind korvell::TextureInput; OpenCV stays inside this one class.
class TextureInput : public korvell::Command {
public:
    TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format);

    /// Decodes, converts, checks the layout and makes the texture.
    Error load(const std::vector<std::uint8_t>& image, const texture_layout_rules& rules);
    /// Decodes and converts into `picture` (four channels of the target's component type).
    Error decode_picture(const std::vector<std::uint8_t>& image, cv::Mat& picture) const;
    /// Converts a decoded picture in place; 300 and 400 errors as documented on the front.
    Error convert(cv::Mat& picture) const;
    /// Makes the texture from raw data in its own layout. `length` is the number of bytes
    /// available at `data`, or SIZE_MAX when the caller cannot know it.
    Error load_raw(const void* data, std::size_t length, std::size_t width, std::size_t height, std::size_t depth,
                   const texture_layout_rules& rules);

    std::shared_ptr<TextureHolder> texture;
    const TextureDesc::PixelFormat pixel_format;

private:
    Error check_device_limits(std::size_t width, std::size_t height, std::size_t depth, bool volume) const;
};

} // namespace korvell::impl
