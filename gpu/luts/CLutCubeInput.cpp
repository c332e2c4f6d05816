/*
 * Presents a TextureInput as a 3D LUT. Each load override forwards to TextureInput and passes the
 * returned Error through update_size, which refreshes lut_size_ from the texture width only on
 * success. check_layout accepts only non-empty cubes, and is_volume reports true, so the texture
 * is a volume even for a one-entry LUT.
 */
#include "gpu/luts/CLutCubeInput.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell {

CLutCubeInput::CLutCubeInput(const void* command_queue)
    : TextureInput(command_queue, TextureDesc::PixelFormat::float32) {}

const std::shared_ptr<TextureHolder>& CLutCubeInput::get_texture() const { return TextureInput::get_texture(); }

std::shared_ptr<TextureHolder>& CLutCubeInput::get_texture() { return TextureInput::get_texture(); }

std::uint64_t CLutCubeInput::get_lut_size() const { return lut_size_; }

CLut::Type CLutCubeInput::get_lut_type() const { return Type::lut_3d; }

bool CLutCubeInput::is_volume() const { return true; }

// A 1 x 1 x 1 layout passes, while 0 x 0 x 0 and 4 x 4 x 2 are refused with not_supported_format.
Error CLutCubeInput::check_layout(std::size_t width, std::size_t height, std::size_t depth) const {
    if (width == 0 || width != height || width != depth)
        return {ErrorCode::not_supported_format,
                format_error_message("A cube LUT must be N x N x N texels, not %zu x %zu x %zu", width, height, depth)};
    return {};
}

// A failed load leaves lut_size_ at its previous value, and a successful load that yields no
// texture sets it to 0; the width serves as N because the volume is N x N x N.
Error CLutCubeInput::update_size(Error error) {
    if (!error) {
        const auto& texture = get_texture();
        lut_size_ = texture ? texture->get_width() : 0;
    }
    return error;
}

// Both load_lut forms call this class's load_raw overrides, so update_size runs once per load.
Error CLutCubeInput::load_lut(const float* data, std::size_t lut_size) {
    return load_raw(data, lut_size, lut_size, lut_size);
}

Error CLutCubeInput::load_lut(const std::vector<float>& data, std::size_t lut_size) {
    return load_raw_vector(data, lut_size, lut_size, lut_size);
}

Error CLutCubeInput::load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) {
    return update_size(TextureInput::load_raw(data, width, height, depth));
}

// The two-dimensional raw form also refreshes the size on success.
Error CLutCubeInput::load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) {
    return update_size(TextureInput::load_raw(data, width, height));
}

Error CLutCubeInput::load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                                     std::size_t depth) {
    return update_size(TextureInput::load_raw_vector(data, width, height, depth));
}

} // namespace korvell
