#pragma once

#include "gpu/textures/TextureDesc.h"
#include "gpu/textures/TextureIO.h"

#include <memory>

namespace korvell {

namespace impl {
class TextureInput;
struct texture_layout_rules;
}

/// Pictures and raw data to textures of one pixel format, on one command queue.
///
/// Decoded pictures keep their depth and alpha and become R, G, B, A (grey gives R = G = B, a
/// missing alpha is opaque). Values are scaled by depth and target format so that an 8-bit 255
/// becomes 255/256 in a float texture, 65280 in a uint16 one; a 16-bit value v becomes v/65536 in
/// a float texture. PNG and TIFF pictures of 1, 3 or 4 channels of 8-bit, 16-bit unsigned or
/// float depth are taken; other encodings and kinds are errors, and so are sizes beyond 16384 a
/// side, beyond 8400 x 2808 pixels in all (the largest picture the system uses), beyond the
/// device's image limits or refused by `check_layout`, found from the header before decoding.
/// So are pictures whose decoding would far outgrow their size: TIFF tiles beyond both 1024 x
/// 1024 and the picture (its sides rounded up to 16), TIFF strips beyond both, TIFF compressions
/// other than none, LZW, Deflate and PackBits, TIFF samples of other than 8, 16 or 32 bits,
/// photometric interpretations other than MinIsWhite, MinIsBlack, RGB and Palette, tiles whose
/// sides are not multiples of 16, directories whose values declare more bytes than the file
/// holds, tiles or strips that are not all located, run past the end of the file or hold fewer
/// bytes than their compression can expand to their pixels, PNG chunks that run past the end of
/// the bytes and compressed PNG text and colour profiles that inflate beyond 16 MiB. PNG eXIf
/// chunks are not decoded: no orientation is applied.
///
/// Used by one thread at a time.
class TextureInput : public TextureIO {
public:
    TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format);
    ~TextureInput() override;

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    /// Errors: 300 "Image pixel depth is not supported" (16-bit signed), 300 "Image channels depth
    /// is not supported" (not 1, 3 or 4 channels), 400 for bytes that are not a PNG or TIFF
    /// picture or do not decode, for a size beyond the limits or decoding work far beyond the
    /// picture's, with OpenCV's text for depths the colour conversion refuses, and when the
    /// texture cannot be made.
    Error load(const std::uint8_t* image, std::size_t length) override;
    Error load(const std::vector<std::uint8_t>& image) override;
    /// Copies the whole converted picture into `pixels`; `channels` is 4.
    Error decode(const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& pixels, std::size_t& width,
                 std::size_t& height, std::size_t& channels) override;
    /// 300 with no text: a plain input takes no LUT data.
    Error load_lut(const float* data, std::size_t lut_size) override;
    Error load_raw(const void* data, std::size_t width, std::size_t height) override;
    Error load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) override;
    Error load_lut(const std::vector<float>& data, std::size_t lut_size) override;
    Error load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) override;
    Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height) override;
    Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                          std::size_t depth) override;

    TextureDesc::PixelFormat get_pixel_format() const;

protected:
    /// Checked before a texture is made from a picture or raw data; an error stops the load.
    /// The base accepts every size (the device limits are checked separately).
    virtual Error check_layout(std::size_t width, std::size_t height, std::size_t depth) const;
    /// True makes every texture 3D, also of depth 1; the base makes 3D textures from depth 2.
    virtual bool is_volume() const;

    std::shared_ptr<impl::TextureInput> impl_;

private:
    impl::texture_layout_rules rules() const;
};

} // namespace korvell
