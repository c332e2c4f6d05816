#include "gpu/impl/PictureHeader.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace korvell::impl {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> tiff_little{'I', 'I', 42, 0};
constexpr std::array<std::uint8_t, 4> tiff_big{'M', 'M', 0, 42};

template <std::size_t N>
bool starts_with(const std::uint8_t* bytes, std::size_t length, const std::array<std::uint8_t, N>& prefix) {
    return length >= N && std::equal(prefix.begin(), prefix.end(), bytes);
}

std::uint32_t big_endian(const std::uint8_t* at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | at[i];
    return value;
}

std::uint32_t little_endian(const std::uint8_t* at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

bool is_chunk(const std::uint8_t* type, const char (&name)[5]) { return std::equal(type, type + 4, name); }

/// The bytes a zlib stream inflates to, counted up to `limit`.
std::size_t inflated_size(std::span<const std::uint8_t> stream_bytes, std::size_t limit) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return 0;
    stream.next_in = stream_bytes.data();
    stream.avail_in = static_cast<uInt>(stream_bytes.size()); // from a 32-bit chunk length
    std::array<Bytef, 16384> scratch;
    std::size_t total = 0;
    int status = Z_OK;
    while (status == Z_OK && total < limit) {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += scratch.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    return std::min(total, limit);
}

/// The zlib stream of a zTXt, compressed iTXt or iCCP chunk; empty for any other chunk. The
/// keyword and other texts before it end in a zero byte; a missing one leaves no stream.
std::span<const std::uint8_t> compressed_metadata(const std::uint8_t* type, std::span<const std::uint8_t> data) {
    const auto after_text = [&](std::size_t from) {
        if (from >= data.size()) return data.size();
        return static_cast<std::size_t>(std::find(data.begin() + from, data.end(), 0) - data.begin()) + 1;
    };
    std::size_t start = data.size();
    if (is_chunk(type, "zTXt") || is_chunk(type, "iCCP")) {
        start = after_text(0) + 1; // the compression method
    } else if (is_chunk(type, "iTXt")) {
        // Keyword, compression flag, compression method, language tag, translated keyword.
        const std::size_t flag = after_text(0);
        if (flag < data.size() && data[flag] == 1) start = after_text(after_text(flag + 2));
    }
    return start < data.size() ? data.subspan(start) : std::span<const std::uint8_t>{};
}

/// Walks the chunks from IHDR to IEND (libpng reads no further).
void walk_png_chunks(const std::uint8_t* bytes, std::size_t length, std::size_t metadata_limit, picture_header& header) {
    // Each chunk: a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
    constexpr std::size_t framing = 12;
    for (std::size_t at = 8; at < length;) {
        const std::size_t left = length - at;
        if (left < framing || big_endian(bytes + at, 4) > left - framing) {
            header.chunk_past_end = true;
            return;
        }
        const std::size_t data_length = big_endian(bytes + at, 4);
        const std::uint8_t* type = bytes + at + 4;
        if (is_chunk(type, "IEND")) return;
        if (header.metadata_bytes <= metadata_limit) {
            const auto stream_bytes = compressed_metadata(type, {bytes + at + 8, data_length});
            if (!stream_bytes.empty())
                header.metadata_bytes += inflated_size(stream_bytes, metadata_limit + 1 - header.metadata_bytes);
        }
        at += framing + data_length;
    }
}

std::optional<picture_header> read_png(const std::uint8_t* bytes, std::size_t length, std::size_t metadata_limit) {
    // Signature, then the IHDR chunk: length 13, type, width, height, five one-byte fields, CRC.
    constexpr std::size_t ihdr_end = 8 + 4 + 4 + 13 + 4;
    if (length < ihdr_end || big_endian(bytes + 8, 4) != 13 || !std::equal(bytes + 12, bytes + 16, "IHDR"))
        return std::nullopt;
    const std::uint32_t width = big_endian(bytes + 16, 4), height = big_endian(bytes + 20, 4);
    // PNG sizes are 31-bit and never 0.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    picture_header header{picture_format::png, width, height};
    walk_png_chunks(bytes, length, metadata_limit, header);
    return header;
}

std::optional<picture_header> read_tiff(const std::uint8_t* bytes, std::size_t length) {
    const bool little = bytes[0] == 'I';
    const auto number = [&](std::size_t at, int count) {
        return little ? little_endian(bytes + at, count) : big_endian(bytes + at, count);
    };
    if (length < 8) return std::nullopt;
    const std::size_t directory = number(4, 4);
    if (directory < 8 || directory > length || length - directory < 2) return std::nullopt;
    const std::size_t entries = number(directory, 2);
    if ((length - directory - 2) / 12 < entries) return std::nullopt;

    constexpr std::uint32_t type_short = 3, type_long = 4;
    std::optional<std::uint32_t> width, height, compression, rows_per_strip, tile_width, tile_length;
    const std::array<std::pair<std::uint32_t, std::optional<std::uint32_t>*>, 6> fields{{
        {256, &width}, {257, &height}, {259, &compression}, {278, &rows_per_strip}, {322, &tile_width},
        {323, &tile_length}}};
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint32_t tag = number(entry, 2), type = number(entry + 2, 2), count = number(entry + 4, 4);
        const auto known = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == tag; });
        if (known == fields.end()) continue;
        auto& field = *known->second;
        // libtiff keeps the first of repeated tags; a repeat is refused so that no reading of the
        // directory can disagree with this one. Other value types are refused too.
        if (field || count != 1 || (type != type_short && type != type_long)) return std::nullopt;
        // A value of one SHORT or LONG sits at the start of the entry's four value bytes.
        field = number(entry + 8, type == type_short ? 2 : 4);
    }
    const auto empty = [](const std::optional<std::uint32_t>& field) { return field && *field == 0; };
    if (!width || !height || empty(width) || empty(height) || empty(rows_per_strip) || empty(tile_width) ||
        empty(tile_length))
        return std::nullopt;
    // libtiff takes the picture as tiled when either tile field is there; both are needed to decode it.
    const bool tiled = tile_width || tile_length;
    if (tiled && !(tile_width && tile_length)) return std::nullopt;

    picture_header header{picture_format::tiff, *width, *height};
    header.tiled = tiled;
    header.compression = compression.value_or(1);
    header.block_width = tiled ? *tile_width : *width;
    // OpenCV sizes its strip buffer by RowsPerStrip as stated, beyond the picture's height too;
    // 2^32 - 1, libtiff's default, stands for one strip.
    constexpr std::uint32_t one_strip = 0xffffffffu;
    header.block_height = tiled ? *tile_length : rows_per_strip.value_or(one_strip) == one_strip ? *height : *rows_per_strip;
    return header;
}

} // namespace

std::optional<picture_format> picture_format_of(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes) return std::nullopt;
    if (starts_with(bytes, length, png_signature)) return picture_format::png;
    if (starts_with(bytes, length, tiff_little) || starts_with(bytes, length, tiff_big)) return picture_format::tiff;
    return std::nullopt;
}

std::optional<picture_header> read_picture_header(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t metadata_limit) {
    const auto format = picture_format_of(bytes, length);
    if (!format) return std::nullopt;
    return *format == picture_format::png ? read_png(bytes, length, metadata_limit) : read_tiff(bytes, length);
}

} // namespace korvell::impl
