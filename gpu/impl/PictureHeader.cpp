#include "gpu/impl/PictureHeader.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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
        if (is_chunk(type, "eXIf")) header.exif_chunks.push_back({at, framing + data_length});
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
    picture_header header;
    header.width = width;
    header.height = height;
    walk_png_chunks(bytes, length, metadata_limit, header);
    return header;
}

/// The bytes of one value of a TIFF field type; the widest for a type this reader does not know.
std::uint64_t tiff_type_size(std::uint32_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    default: return 8;                          // RATIONAL, SRATIONAL, DOUBLE, the 64-bit types
    }
}

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

/// The first directory of a classic TIFF, as libtiff reads it before any pixel.
class first_tiff_directory {
public:
    first_tiff_directory(const std::uint8_t* bytes, std::size_t length)
        : bytes_(bytes), length_(length), little_(bytes[0] == 'I') {}

    struct entry {
        std::uint32_t type = 0;
        std::uint32_t count = 0;
        std::size_t value_at = 0; // the entry's own four value bytes, or where they point
    };

    /// Reads the entries; false when the directory does not fit the bytes or repeats a field
    /// read here (libtiff keeps the first of repeated tags: a repeat is refused so that no
    /// reading of the directory can disagree with this one).
    bool read() {
        if (length_ < 8) return false;
        const std::size_t directory = number(4, 4);
        if (directory < 8 || directory > length_ || length_ - directory < 2) return false;
        const std::size_t entries = number(directory, 2);
        if ((length_ - directory - 2) / 12 < entries) return false;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t at = directory + 2 + 12 * i;
            const std::uint32_t tag = number(at, 2);
            entry field{number(at + 2, 2), number(at + 4, 4), at + 8};
            const std::uint64_t size = field.count * tiff_type_size(field.type);
            if (size > 4) {
                value_bytes_ += size;
                field.value_at = number(at + 8, 4);
            }
            const auto known = std::find(known_tags.begin(), known_tags.end(), tag);
            if (known == known_tags.end()) continue;
            auto& slot = fields_[static_cast<std::size_t>(known - known_tags.begin())];
            if (slot) return false;
            slot = field;
        }
        return true;
    }

    std::uint64_t value_bytes() const { return value_bytes_; }

    /// The values of a field of SHORTs or LONGs: empty when the field is absent, nothing when it
    /// has another type or its values lie past the end of the bytes.
    std::optional<std::vector<std::uint32_t>> values(std::uint32_t tag) const {
        const auto& field = fields_[slot_of(tag)];
        if (!field) return std::vector<std::uint32_t>{};
        constexpr std::uint32_t type_short = 3, type_long = 4;
        if (field->type != type_short && field->type != type_long) return std::nullopt;
        const int size = field->type == type_short ? 2 : 4;
        if (field->value_at > length_ || (length_ - field->value_at) / static_cast<std::size_t>(size) < field->count)
            return std::nullopt;
        std::vector<std::uint32_t> read(field->count);
        for (std::size_t i = 0; i < read.size(); ++i) read[i] = number(field->value_at + i * static_cast<std::size_t>(size), size);
        return read;
    }

    /// The one value of a field: nothing when absent; false when it holds another number of
    /// values or another type than SHORT or LONG.
    bool single(std::uint32_t tag, std::optional<std::uint32_t>& value) const {
        const auto& field = fields_[slot_of(tag)];
        if (!field) return true;
        const auto read = values(tag);
        if (!read || read->size() != 1) return false;
        value = read->front();
        return true;
    }

    bool has(std::uint32_t tag) const { return fields_[slot_of(tag)].has_value(); }

    static constexpr std::uint32_t image_width = 256, image_length = 257, bits_per_sample = 258, compression = 259,
                                   photometric = 262, strip_offsets = 273, samples_per_pixel = 277,
                                   rows_per_strip = 278, strip_byte_counts = 279, planar_configuration = 284,
                                   tile_width = 322, tile_length = 323, tile_offsets = 324, tile_byte_counts = 325;

private:
    static constexpr std::array<std::uint32_t, 14> known_tags{
        image_width,       image_length,   bits_per_sample,   compression,          photometric,
        strip_offsets,     samples_per_pixel, rows_per_strip, strip_byte_counts,    planar_configuration,
        tile_width,        tile_length,    tile_offsets,      tile_byte_counts};

    static std::size_t slot_of(std::uint32_t tag) {
        return static_cast<std::size_t>(std::find(known_tags.begin(), known_tags.end(), tag) - known_tags.begin());
    }

    std::uint32_t number(std::size_t at, int count) const {
        return little_ ? little_endian(bytes_ + at, count) : big_endian(bytes_ + at, count);
    }

    const std::uint8_t* bytes_;
    std::size_t length_;
    bool little_;
    std::uint64_t value_bytes_ = 0;
    std::array<std::optional<entry>, known_tags.size()> fields_{};
};

/// The offsets and byte counts of the blocks the decoder reads, checked against the end of the
/// bytes and against the pixels each must hold. libtiff takes the strip and the tile fields as
/// one; a directory with both is refused. False for fields that cannot be read.
bool read_tiff_blocks(const first_tiff_directory& directory, std::size_t length, picture_header& header) {
    using tags = first_tiff_directory;
    if ((directory.has(tags::strip_offsets) && directory.has(tags::tile_offsets)) ||
        (directory.has(tags::strip_byte_counts) && directory.has(tags::tile_byte_counts)))
        return false;
    const auto offsets = directory.values(directory.has(tags::tile_offsets) ? tags::tile_offsets : tags::strip_offsets);
    const auto counts =
        directory.values(directory.has(tags::tile_byte_counts) ? tags::tile_byte_counts : tags::strip_byte_counts);
    if (!offsets || !counts) return false;

    const bool planes = header.planar_configuration == 2;
    const std::uint64_t across = (header.width + header.block_width - 1) / header.block_width;
    const std::uint64_t down = (header.height + header.block_height - 1) / header.block_height;
    const std::uint64_t per_plane = saturated_product(across, down);
    header.blocks = saturated_product(per_plane, planes ? header.samples_per_pixel : 1);
    header.located_blocks = std::min(offsets->size(), counts->size());

    // A row of a block: its samples, of all channels unless each has a plane of its own.
    const std::uint64_t row_bits = saturated_product(
        saturated_product(header.block_width, planes ? 1 : header.samples_per_pixel), header.bits_per_sample);
    const std::uint64_t row_bytes = row_bits / 8 + (row_bits % 8 != 0);
    const std::uint64_t checked = std::min(header.blocks, header.located_blocks);
    for (std::uint64_t i = 0; i < checked; ++i) {
        const std::uint64_t offset = (*offsets)[i], bytes = (*counts)[i];
        if (!header.block_past_end && (offset > length || bytes > length - offset)) header.block_past_end = i;
        // Strips end with the picture; tiles are decoded whole.
        std::uint64_t rows = header.block_height;
        if (!header.tiled) rows = std::min<std::uint64_t>(rows, header.height - (i % per_plane) * header.block_height);
        const tiff_block block{i, bytes, saturated_product(rows, row_bytes)};
        const auto& densest = header.densest_block;
        if (!densest || static_cast<unsigned __int128>(block.decoded_bytes) * densest->bytes >
                            static_cast<unsigned __int128>(densest->decoded_bytes) * block.bytes)
            header.densest_block = block;
    }
    return true;
}

std::optional<picture_header> read_tiff(const std::uint8_t* bytes, std::size_t length) {
    using tags = first_tiff_directory;
    first_tiff_directory directory(bytes, length);
    if (!directory.read()) return std::nullopt;
    std::optional<std::uint32_t> width, height, compression, photometric, samples, rows_per_strip, planar, tile_width,
        tile_length;
    const std::array<std::pair<std::uint32_t, std::optional<std::uint32_t>*>, 9> fields{{
        {tags::image_width, &width}, {tags::image_length, &height}, {tags::compression, &compression},
        {tags::photometric, &photometric}, {tags::samples_per_pixel, &samples}, {tags::rows_per_strip, &rows_per_strip},
        {tags::planar_configuration, &planar}, {tags::tile_width, &tile_width}, {tags::tile_length, &tile_length}}};
    for (const auto& [tag, field] : fields)
        if (!directory.single(tag, *field)) return std::nullopt;
    // libtiff refuses a BitsPerSample whose values differ between samples.
    const auto bits = directory.values(tags::bits_per_sample);
    if (!bits || std::adjacent_find(bits->begin(), bits->end(), std::not_equal_to<>()) != bits->end())
        return std::nullopt;

    const auto empty = [](const std::optional<std::uint32_t>& field) { return field && *field == 0; };
    if (!width || !height || empty(width) || empty(height) || empty(rows_per_strip) || empty(tile_width) ||
        empty(tile_length) || empty(samples))
        return std::nullopt;
    // libtiff takes the picture as tiled when either tile field is there; both are needed to decode it.
    const bool tiled = tile_width || tile_length;
    if (tiled && !(tile_width && tile_length)) return std::nullopt;

    picture_header header;
    header.format = picture_format::tiff;
    header.width = *width;
    header.height = *height;
    header.tiled = tiled;
    header.compression = compression.value_or(1);
    header.bits_per_sample = bits->empty() ? 1 : bits->front();
    header.samples_per_pixel = samples.value_or(1);
    header.photometric = photometric;
    header.planar_configuration = planar.value_or(1);
    header.directory_value_bytes = directory.value_bytes();
    header.block_width = tiled ? *tile_width : *width;
    // OpenCV sizes its strip buffer by RowsPerStrip as stated, beyond the picture's height too;
    // 2^32 - 1, libtiff's default, stands for one strip.
    constexpr std::uint32_t one_strip = 0xffffffffu;
    header.block_height = tiled ? *tile_length : rows_per_strip.value_or(one_strip) == one_strip ? *height : *rows_per_strip;
    if (!read_tiff_blocks(directory, length, header)) return std::nullopt;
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

std::vector<std::uint8_t> without_ranges(const std::vector<std::uint8_t>& image, const std::vector<byte_range>& ranges) {
    std::vector<std::uint8_t> kept;
    kept.reserve(image.size());
    std::size_t from = 0;
    for (const auto& range : ranges) {
        kept.insert(kept.end(), image.begin() + static_cast<std::ptrdiff_t>(from),
                    image.begin() + static_cast<std::ptrdiff_t>(range.offset));
        from = range.offset + range.length;
    }
    kept.insert(kept.end(), image.begin() + static_cast<std::ptrdiff_t>(from), image.end());
    return kept;
}

} // namespace korvell::impl
