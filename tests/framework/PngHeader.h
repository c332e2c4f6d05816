#pragma once

// Reads the image header of a PNG file, the way the built-in picture tests check each picture
// without decoding it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvell::test {

struct png_header {
    std::uint32_t width;
    std::uint32_t height;
    int bit_depth;
    /// 2 RGB, 6 RGBA.
    int colour_type;
    int interlace;
};

/// The IHDR fields, or nothing when the bytes do not start with a PNG signature and IHDR.
inline std::optional<png_header> read_png_header(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!bytes || size < 33) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != signature[i]) return std::nullopt;
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    if (be32(8) != 13 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
        return std::nullopt;
    return png_header{be32(16), be32(20), bytes[24], bytes[25], bytes[28]};
}

} // namespace korvell::test
