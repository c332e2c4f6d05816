#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvell::impl {

/// The encodings a texture is decoded from: PNG (every built-in picture and LUT picture) and TIFF
/// (16-bit and float LUT pictures). Bytes in any other encoding never reach a decoder: profile
/// files are untrusted, and OpenCV would hand them to whichever of its many decoders claims them.
enum class picture_format { png, tiff };

/// A run of bytes in an encoded picture.
struct byte_range {
    std::size_t offset = 0;
    std::size_t length = 0;
};

/// A TIFF tile or strip: its place in the decoder's order, the bytes its offset and byte-count
/// fields give it, and the bytes its pixels take decoded (a tile whole, a strip up to the
/// picture's last row).
struct tiff_block {
    std::uint64_t index = 0;
    std::uint64_t bytes = 0;
    std::uint64_t decoded_bytes = 0; // at most 2^64 - 1
};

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
    /// TIFF: BitsPerSample (1 when absent; a field whose values differ is a damaged file),
    /// SamplesPerPixel (1 when absent), PhotometricInterpretation (nothing when absent: the decoder
    /// then guesses one of grey or RGB) and PlanarConfiguration (1 when absent). 0 for PNG.
    std::uint32_t bits_per_sample = 0;
    std::uint32_t samples_per_pixel = 0;
    std::optional<std::uint32_t> photometric;
    std::uint32_t planar_configuration = 0;
    /// TIFF: the bytes that the first directory's values outside their entries declare, one count
    /// per entry also where entries share their bytes. libtiff reads and keeps every one of them.
    std::uint64_t directory_value_bytes = 0;
    /// TIFF: the tiles or strips the decoder reads (one set per sample when the samples lie in
    /// planes of their own), up to 2^64 - 1, and how many of them the offset and byte-count fields
    /// locate (the fields may be the strip or the tile ones: libtiff takes either; 0 when one is
    /// missing).
    std::uint64_t blocks = 0;
    std::uint64_t located_blocks = 0;
    /// TIFF: the first located block whose bytes run past the end of the file.
    std::optional<std::uint64_t> block_past_end;
    /// TIFF: among the located blocks, the one whose decoded bytes are the most per byte it holds.
    std::optional<tiff_block> densest_block;

    /// PNG: a chunk states a length that runs past the end of the bytes. libpng allocates and
    /// clears a chunk's stated length before it finds the bytes missing.
    bool chunk_past_end = false;
    /// PNG: the bytes that its zTXt, compressed iTXt and iCCP chunks inflate to, counted up to the
    /// caller's limit plus one. libpng inflates each of them whole, twice for text.
    std::size_t metadata_bytes = 0;
    /// PNG: the eXIf chunks, whole. OpenCV parses their entries whatever the decode flags say, and
    /// an entry may name the whole chunk: a megabyte of them is copied for many seconds.
    std::vector<byte_range> exif_chunks;
};

/// The encoding named by the signature at the start of `bytes`; nothing for any other encoding.
/// TIFF is the classic form only (not BigTIFF).
std::optional<picture_format> picture_format_of(const std::uint8_t* bytes, std::size_t length);

/// PNG: the IHDR chunk, which must come first, then one walk over the chunks up to IEND, which
/// inflates compressed metadata until more than `metadata_limit` bytes have come out. TIFF: the
/// whole first directory, which is the page OpenCV decodes, and the offsets and byte counts of
/// its tiles or strips. Nothing when the signature is not one of ours, or the header is cut
/// short, damaged or states an empty size, tile or strip.
std::optional<picture_header> read_picture_header(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t metadata_limit);

/// `image` without the byte ranges given (in order and apart, as read_picture_header lists them).
std::vector<std::uint8_t> without_ranges(const std::vector<std::uint8_t>& image, const std::vector<byte_range>& ranges);

} // namespace korvell::impl
