#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvell::impl {

/// The encodings a texture is decoded from: PNG (every built-in picture and LUT picture) and TIFF
/// (16-bit and float LUT pictures). Bytes in any other encoding never reach a decoder: profile
/// files are untrusted, and OpenCV would hand them to whichever of its many decoders claims them.
enum class picture_format { png, tiff };

/// A picture's size as its header states it, and the other fields that decide what decoding it
/// allocates, read without decoding any pixels.
struct picture_header {
    picture_format format = picture_format::png;
    std::size_t width = 0;
    std::size_t height = 0;

    /// TIFF: the block of pixels the decoder allocates and decodes whole: a tile, or a strip of the
    /// picture's width and RowsPerStrip rows (the whole height when RowsPerStrip is absent or
    /// 2^32 - 1, as OpenCV reads it). 0 for PNG.
    std::size_t block_width = 0;
    std::size_t block_height = 0;
    bool tiled = false;
    /// TIFF: the Compression field, 1 (none) when absent. 0 for PNG.
    std::uint32_t compression = 0;

    /// PNG: a chunk states a length that runs past the end of the bytes. libpng allocates and
    /// clears a chunk's stated length before it finds the bytes missing.
    bool chunk_past_end = false;
    /// PNG: the bytes that its zTXt, compressed iTXt and iCCP chunks inflate to, counted up to the
    /// caller's limit plus one. libpng inflates each of them whole, twice for text.
    std::size_t metadata_bytes = 0;
};

/// The encoding named by the signature at the start of `bytes`; nothing for any other encoding.
/// TIFF is the classic form only (not BigTIFF).
std::optional<picture_format> picture_format_of(const std::uint8_t* bytes, std::size_t length);

/// PNG: the IHDR chunk, which must come first, then one walk over the chunks up to IEND, which
/// inflates compressed metadata until more than `metadata_limit` bytes have come out. TIFF:
/// ImageWidth, ImageLength, Compression, RowsPerStrip, TileWidth and TileLength of the first
/// directory, which is the page OpenCV decodes. Nothing when the signature is not one of ours,
/// or the header is cut short, damaged or states an empty size, tile or strip.
std::optional<picture_header> read_picture_header(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t metadata_limit);

} // namespace korvell::impl
