/*
 * Forwards each TextureInput call to a shared impl::TextureInput, which holds the pixel format and
 * the current texture. Every load passes rules(), so a subclass's check_layout and is_volume
 * overrides reach the shared loader. Raw loads also tell it the byte length when that is known.
 * LUT loads are refused outright, and decode copies the converted picture out instead of making a
 * texture.
 */
#include "gpu/textures/TextureInput.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/TextureInput.h"

#include <cstring>
#include <limits>

namespace korvell {

namespace {
// Passed for raw pointer loads, whose data size cannot be known here.
constexpr std::size_t unknown_length = std::numeric_limits<std::size_t>::max();

// Vector sizes count floats but the loader takes bytes, so 16 floats pass as 16 * sizeof(float).
std::size_t byte_length(const std::vector<float>& data) { return data.size() * sizeof(float); }
} // namespace

TextureIO::~TextureIO() = default;

TextureInput::TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format)
    : impl_(std::make_shared<impl::TextureInput>(command_queue, pixel_format)) {}

TextureInput::~TextureInput() = default;

const std::shared_ptr<TextureHolder>& TextureInput::get_texture() const { return impl_->texture; }

std::shared_ptr<TextureHolder>& TextureInput::get_texture() { return impl_->texture; }

TextureDesc::PixelFormat TextureInput::get_pixel_format() const { return impl_->pixel_format; }

Error TextureInput::check_layout(std::size_t, std::size_t, std::size_t) const { return {}; }

bool TextureInput::is_volume() const { return false; }

impl::texture_layout_rules TextureInput::rules() const {
    // check_layout is called through this lambda at load time, so the most derived override is
    // used. The lambda keeps only this, so the rules must not outlive the input. is_volume is read
    // once, when the rules are made.
    return {[this](std::size_t w, std::size_t h, std::size_t d) { return check_layout(w, h, d); }, is_volume()};
}

Error TextureInput::load(const std::uint8_t* image, std::size_t length) {
    // Null with a length is refused; null with zero length builds an empty vector and goes on to
    // the decoder.
    if (!image && length) return {ErrorCode::failed, "TextureInput: no image bytes"};
    return load(std::vector<std::uint8_t>(image, image + length));
}

Error TextureInput::load(const std::vector<std::uint8_t>& image) {
    return impl_->load(image, rules());
}

Error TextureInput::decode(const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& pixels,
                           std::size_t& width, std::size_t& height, std::size_t& channels) {
    // The outputs are zeroed first, so a failed decode leaves 0 in each rather than earlier
    // values.
    width = height = channels = 0;
    cv::Mat picture;
    if (Error error = impl_->decode_picture(image, picture)) return error;
    // A view into a larger matrix has gaps between rows; cloning packs it, so the single copy
    // below takes total x element size bytes, e.g. 2 x 3 RGBA 8-bit pixels give 6 x 4 = 24.
    if (!picture.isContinuous()) picture = picture.clone();
    const std::size_t bytes = picture.total() * picture.elemSize();
    pixels.assign(picture.data, picture.data + bytes);
    width = static_cast<std::size_t>(picture.cols);
    height = static_cast<std::size_t>(picture.rows);
    channels = static_cast<std::size_t>(picture.channels());
    return {};
}

Error TextureInput::load_lut(const float*, std::size_t) { return Error(ErrorCode::not_supported_format); }

Error TextureInput::load_lut(const std::vector<float>&, std::size_t) { return Error(ErrorCode::not_supported_format); }

Error TextureInput::load_raw(const void* data, std::size_t width, std::size_t height) {
    return load_raw(data, width, height, 1);
}

Error TextureInput::load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) {
    return impl_->load_raw(data, unknown_length, width, height, depth,
                           rules());
}

Error TextureInput::load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) {
    // Same route as the pointer form with depth 1, but with the vector's byte length, which lets
    // the loader compare it with the texture.
    return impl_->load_raw(data.data(), byte_length(data), width, height, 1,
                           rules());
}

Error TextureInput::load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height) {
    return load_raw_vector(data, width, height, 1);
}

Error TextureInput::load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                                    std::size_t depth) {
    // This and the vector load_raw take one path; only the depth differs.
    return impl_->load_raw(data.data(), byte_length(data), width, height, depth,
                           rules());
}

} // namespace korvell
