#pragma once

#include "core/Error.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureDesc.h"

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
    /// Decodes a PNG or TIFF picture and converts it into `picture` (four channels of the
    /// target's component type). The size is checked from the header before anything is
    /// decoded: against `max_picture_side`, `max_picture_pixels` and `max_converted_bytes`
    /// always, and with `rules`, against the layout check and the device's image limits. So is
    /// what other fields make the decoder allocate: TIFF tiles and strips against the picture and
    /// `max_loose_block_side`, TIFF compressions, depths and colour spaces against the ones taken,
    /// tile sides against the tile unit of 16, the directory's values and each tile or strip
    /// against the file's bytes, PNG chunks against the end of the bytes and compressed PNG
    /// metadata against `max_png_metadata_bytes`. A PNG's eXIf chunks are left out of the bytes
    /// decoded.
    Error decode_picture(const std::vector<std::uint8_t>& image, cv::Mat& picture,
                         const texture_layout_rules* rules = nullptr) const;
    /// Converts a decoded picture in place; 300 and 400 errors as documented on the front.
    Error convert(cv::Mat& picture) const;
    /// Makes the texture from raw data in its own layout. `length` is the number of bytes
    /// available at `data`, or SIZE_MAX when the caller cannot know it.
    Error load_raw(const void* data, std::size_t length, std::size_t width, std::size_t height, std::size_t depth,
                   const texture_layout_rules& rules);

    /// The widest and tallest picture decoded, whatever the device takes. A header may claim any
    /// size, and pictures come from files that users and other programs fill.
    static constexpr std::size_t max_picture_side = 16384;
    /// The most pixels a picture may have: the largest picture the system uses, the 8400 x 2808
    /// gate masks of the 65 mm gate. The largest LUT picture worth having, a square or Hald LUT of
    /// level 16 (4096 x 4096, 256 entries per axis: every 8-bit level), fits; level 17
    /// (4913 x 4913) does not, nor a square LUT near the side limit (15625 x 15625 would take
    /// gigabytes to decode and convert).
    static constexpr std::size_t max_picture_pixels = std::size_t{8400} * 2808;
    /// The most bytes a picture may take once converted: the largest picture as four 32-bit floats
    /// (377 MB), the widest form conversion makes.
    static constexpr std::size_t max_converted_bytes = max_picture_pixels * 4 * sizeof(float);
    /// A TIFF tile may be up to this many pixels a side whatever the picture's size, and a strip
    /// up to its square in pixels; beyond, a tile must fit the picture with its sides rounded up
    /// to 16 (the tile unit) and a strip must not be taller than that. Each tile or strip is
    /// allocated and decoded whole, and any number of them may point at the same few kilobytes.
    static constexpr std::size_t max_loose_block_side = 1024;
    /// The most bytes the zTXt, compressed iTXt and iCCP chunks of a PNG may inflate to together,
    /// far beyond the text and colour profiles of real pictures. libpng inflates each chunk of up
    /// to 8 MB, up to a thousand of them, from a file a thousand times smaller.
    static constexpr std::size_t max_png_metadata_bytes = std::size_t{16} << 20;
    /// The bytes a picture of `pixels` takes once converted for a `target` input: four components
    /// of the target's host type (float formats are converted through 32-bit floats).
    static std::size_t converted_bytes(std::size_t pixels, TextureDesc::PixelFormat target);

    std::shared_ptr<TextureHolder> texture;
    const TextureDesc::PixelFormat pixel_format;

private:
    /// The caller's layout check, then the device's image limits.
    Error check_size(std::size_t width, std::size_t height, std::size_t depth, const texture_layout_rules& rules) const;
    Error check_device_limits(std::size_t width, std::size_t height, std::size_t depth, bool volume) const;
};

} // namespace korvell::impl
