/*
 * Presents a TextureInput as a square 2D LUT read from a picture or from raw floats. Each load
 * override forwards to TextureInput and passes the result through update_size, which derives N
 * from the texture width only on success. check_layout admits only square layouts whose side is an
 * exact cube of at least 8.
 */
#include "gpu/luts/CLutSquareInput.h"

#include "gpu/textures/TextureHolder.h"

#include <cmath>

namespace korvell {

CLutSquareInput::CLutSquareInput(const void* command_queue)
    : TextureInput(command_queue, TextureDesc::PixelFormat::float32) {}

const std::shared_ptr<TextureHolder>& CLutSquareInput::get_texture() const { return TextureInput::get_texture(); }

std::shared_ptr<TextureHolder>& CLutSquareInput::get_texture() { return TextureInput::get_texture(); }

std::uint64_t CLutSquareInput::get_lut_size() const { return lut_size_; }

CLut::Type CLutSquareInput::get_lut_type() const { return Type::lut_2d; }

std::uint64_t CLutSquareInput::lut_size_of_width(std::uint64_t width) {
    // The float power with an exponent near one third is not exact, so the root is rounded rather
    // than truncated: 512 gives 8, and 8 squared gives 64.
    const auto level = static_cast<std::uint32_t>(std::round(std::pow(static_cast<float>(width), 0.33333334f)));
    return static_cast<std::uint64_t>(level * level);
}

Error CLutSquareInput::check_layout(std::size_t width, std::size_t height, std::size_t depth) const {
    // The rounded cube root is cubed back to confirm an exact cube: 512 x 512 x 1 passes with
    // level 8, 8 x 8 x 1 passes with level 2, 500 x 500 rounds to 8 and fails because 512 is not
    // 500, and 1 x 1 fails because level 1 is below 2.
    const std::uint64_t level = static_cast<std::uint64_t>(std::llround(std::cbrt(static_cast<double>(width))));
    if (width != height || depth != 1 || level < 2 || level * level * level != width)
        return {ErrorCode::not_supported_format,
                format_error_message("A square LUT must be a square of a cube size such as 512 x 512, not %zu x %zu x %zu",
                                     width, height, depth)};
    return {};
}

// A failed load keeps the previous size, and a successful load with no texture sets it to 0.
Error CLutSquareInput::update_size(Error error) {
    if (!error) {
        const auto& texture = get_texture();
        lut_size_ = texture ? lut_size_of_width(texture->get_width()) : 0;
    }
    return error;
}

// Picture loads are overridden here as well, so a LUT read from an image also gets its size.
Error CLutSquareInput::load(const std::uint8_t* image, std::size_t length) {
    return update_size(TextureInput::load(image, length));
}

Error CLutSquareInput::load(const std::vector<std::uint8_t>& image) { return update_size(TextureInput::load(image)); }

Error CLutSquareInput::load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) {
    return update_size(TextureInput::load_raw(data, width, height, depth));
}

Error CLutSquareInput::load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) {
    return update_size(TextureInput::load_raw(data, width, height));
}

Error CLutSquareInput::load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                                       std::size_t depth) {
    return update_size(TextureInput::load_raw_vector(data, width, height, depth));
}

} // namespace korvell
