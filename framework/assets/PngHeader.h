#pragma once


#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvell::assets {

struct png_header {
    std::uint32_t width;
    std::uint32_t height;
    int bit_depth;
    /// 2 RGB, 6 RGBA.
    int colour_type;
    int interlace;
};

/// The IHDR fields of a PNG file, read without decoding it; nothing when the bytes do not start
/// with the PNG signature and an IHDR chunk.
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

} // namespace korvell::assets
