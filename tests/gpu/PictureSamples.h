#pragma once

// Small hand-made encoded pictures for the tests of picture decoding: encodings that are not ours,
// PNG and TIFF headers that claim any size without the pixels to match, TIFFs stored in tiles or
// strips of any size, and PNGs with chunks of any kind and length.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace korvell::test {

using picture_bytes = std::vector<std::uint8_t>;

inline picture_bytes text_bytes(const std::string& text) { return picture_bytes(text.begin(), text.end()); }

inline picture_bytes encoded(const cv::Mat& picture, const char* extension, const std::vector<int>& parameters = {}) {
    picture_bytes bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes, parameters)) << extension;
    return bytes;
}

/// The PNG chunk checksum (CRC-32 of the chunk type and data).
inline std::uint32_t png_crc(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A 1 x 1 grey PNG whose IHDR (checksum included) claims width x height, and the bit depth and
/// colour type given (8-bit grey by default; 16 and 6 claim 16-bit RGBA): a valid header whose
/// pixel data cannot fill it, so only a decoder that runs shows it.
inline picture_bytes png_claiming(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth = 8,
                                  std::uint8_t colour_type = 0) {
    picture_bytes png = encoded(cv::Mat(1, 1, CV_8UC1, cv::Scalar(7)), ".png");
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    png[24] = bit_depth;
    png[25] = colour_type;
    put(29, png_crc(png.data() + 12, 17));
    return png;
}

/// Appends `value` as `count` bytes in TIFF byte order.
inline void put_tiff_number(picture_bytes& bytes, bool little_endian, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        const int shift = little_endian ? 8 * i : 8 * (count - 1 - i);
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

/// A classic TIFF header and first directory of (tag, type, count, value) entries and no pixels.
/// A SHORT value (type 3) sits in the first two of the four value bytes.
inline picture_bytes tiff_directory(bool little_endian, const std::vector<std::array<std::uint32_t, 4>>& entries,
                                    std::uint32_t directory_offset = 8) {
    picture_bytes bytes;
    const auto put = [&](std::uint32_t value, int count) { put_tiff_number(bytes, little_endian, value, count); };
    bytes.push_back(little_endian ? 'I' : 'M');
    bytes.push_back(little_endian ? 'I' : 'M');
    put(42, 2);
    put(directory_offset, 4);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& [tag, type, count, value] : entries) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        if (type == 3) {
            put(value, 2);
            put(0, 2);
        } else {
            put(value, 4);
        }
    }
    put(0, 4); // no next directory
    return bytes;
}

/// A field tiff_picture adds to the ones a picture needs: a colour profile, XMP, a tag of no
/// meaning.
struct tiff_extra_field {
    std::uint32_t tag = 0, type = 1, count = 0;
    /// The values' bytes, stored before the directory; empty: the field points at the bytes of the
    /// extra field before it.
    picture_bytes bytes;
};

/// How tiff_picture stores a picture.
struct tiff_layout {
    bool little_endian = true;
    /// Tiles of this size; 0 x 0 stores strips.
    std::uint32_t tile_width = 0, tile_length = 0;
    /// Strips: the RowsPerStrip field; 0 leaves it out (one strip).
    std::uint32_t rows_per_strip = 0;
    /// The Compression field. The samples are stored uncompressed whatever it says.
    std::uint32_t compression = 1;
    /// The PhotometricInterpretation field; nothing states MinIsBlack or RGB by the channels.
    std::optional<std::uint32_t> photometric = {};
    /// What every tile's or strip's byte count states instead of the truth.
    std::optional<std::uint32_t> stated_block_bytes = {};
    std::vector<tiff_extra_field> extra_fields = {};
};

/// A TIFF of `picture` (8- or 16-bit unsigned, 32- or 64-bit float samples, 1, 3 or 4 channels,
/// blue first as OpenCV holds them) stored as `layout` says, tiles padded with zeros. A strip of
/// RowsPerStrip beyond the height holds the picture's rows. A tile or strip of more than 1 MiB
/// holds only 16 zero bytes: such a picture is fit to be refused, not decoded.
inline picture_bytes tiff_picture(const cv::Mat& picture, const tiff_layout& layout) {
    const auto width = static_cast<std::uint32_t>(picture.cols), height = static_cast<std::uint32_t>(picture.rows);
    const auto channels = static_cast<std::uint32_t>(picture.channels());
    const auto sample_bytes = static_cast<std::uint32_t>(picture.elemSize1());
    const bool floats = picture.depth() == CV_32F || picture.depth() == CV_64F;
    const bool tiled = layout.tile_width != 0;
    const std::uint32_t strip_rows = layout.rows_per_strip == 0 ? height : std::min(layout.rows_per_strip, height);
    const std::uint32_t block_width = tiled ? layout.tile_width : width;
    const std::uint32_t block_height = tiled ? layout.tile_length : strip_rows;
    const std::uint32_t across = (width + block_width - 1) / block_width;
    const std::uint32_t down = (height + block_height - 1) / block_height;
    // A sample's bits, of any depth.
    const auto sample = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) -> std::uint64_t {
        if (x >= width || y >= height) return 0;
        // TIFF holds red first.
        const std::uint32_t source = (channels >= 3 && c < 3 ? 2 - c : c) + x * channels;
        std::uint64_t bits = 0;
        std::memcpy(&bits, picture.ptr(static_cast<int>(y)) + std::size_t{source} * sample_bytes, sample_bytes);
        return bits;
    };

    picture_bytes bytes{layout.little_endian ? std::uint8_t{'I'} : std::uint8_t{'M'},
                        layout.little_endian ? std::uint8_t{'I'} : std::uint8_t{'M'}};
    const auto put = [&](std::uint64_t value, int count) { put_tiff_number(bytes, layout.little_endian, value, count); };
    put(42, 2);
    put(0, 4); // the directory's offset, set below
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t row = 0; row < down; ++row)
        for (std::uint32_t column = 0; column < across; ++column) {
            const std::uint32_t rows = tiled ? block_height : std::min(block_height, height - row * block_height);
            const std::size_t size = std::size_t{block_width} * rows * channels * sample_bytes;
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            counts.push_back(layout.stated_block_bytes.value_or(size > (std::size_t{1} << 20) ? 16u : static_cast<std::uint32_t>(size)));
            if (size > (std::size_t{1} << 20)) {
                bytes.insert(bytes.end(), 16, 0);
                continue;
            }
            for (std::uint32_t y = 0; y < rows; ++y)
                for (std::uint32_t x = 0; x < block_width; ++x)
                    for (std::uint32_t c = 0; c < channels; ++c)
                        put(sample(column * block_width + x, row * block_height + y, c), static_cast<int>(sample_bytes));
        }

    struct field {
        std::uint32_t tag, type;
        std::vector<std::uint32_t> values;
        const tiff_extra_field* extra = nullptr;
    };
    constexpr std::uint32_t type_short = 3, type_long = 4;
    std::vector<field> fields{{256, type_long, {width}},
                              {257, type_long, {height}},
                              {258, type_short, std::vector<std::uint32_t>(channels, sample_bytes * 8)},
                              {259, type_short, {layout.compression}},
                              {262, type_short, {layout.photometric.value_or(channels >= 3 ? 2u : 1u)}}};
    if (!tiled) fields.push_back({273, type_long, offsets});
    fields.push_back({277, type_short, {channels}});
    if (!tiled && layout.rows_per_strip) fields.push_back({278, type_long, {layout.rows_per_strip}});
    if (!tiled) fields.push_back({279, type_long, counts});
    fields.push_back({284, type_short, {1}});
    if (tiled) {
        fields.push_back({322, type_long, {layout.tile_width}});
        fields.push_back({323, type_long, {layout.tile_length}});
        fields.push_back({324, type_long, offsets});
        fields.push_back({325, type_long, counts});
    }
    if (channels == 4) fields.push_back({338, type_short, {2}}); // unassociated alpha
    if (floats) fields.push_back({339, type_short, std::vector<std::uint32_t>(channels, 3)}); // IEEE floats
    for (const auto& extra : layout.extra_fields) fields.push_back({extra.tag, extra.type, {}, &extra});
    // Readers expect the fields in the order of their tags.
    std::stable_sort(fields.begin(), fields.end(), [](const field& a, const field& b) { return a.tag < b.tag; });

    // Values longer than the four bytes of an entry go before the directory.
    std::vector<std::uint32_t> value_offsets;
    std::uint32_t last_extra_offset = 0;
    for (const auto& f : fields) {
        const int size = f.type == type_short ? 2 : 4;
        if (bytes.size() % 2) bytes.push_back(0);
        if (f.extra && f.extra->bytes.empty()) {
            value_offsets.push_back(last_extra_offset);
            continue;
        }
        value_offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        if (f.extra) {
            last_extra_offset = value_offsets.back();
            bytes.insert(bytes.end(), f.extra->bytes.begin(), f.extra->bytes.end());
        } else if (f.values.size() * static_cast<std::size_t>(size) > 4) {
            for (std::uint32_t v : f.values) put(v, size);
        }
    }
    if (bytes.size() % 2) bytes.push_back(0);
    const auto directory = static_cast<std::uint32_t>(bytes.size());
    picture_bytes at_four;
    put_tiff_number(at_four, layout.little_endian, directory, 4);
    std::copy(at_four.begin(), at_four.end(), bytes.begin() + 4);
    put(static_cast<std::uint32_t>(fields.size()), 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        put(f.tag, 2);
        put(f.type, 2);
        if (f.extra) {
            // The extra fields tested hold more than four bytes.
            put(f.extra->count, 4);
            put(value_offsets[i], 4);
            continue;
        }
        const int size = f.type == type_short ? 2 : 4;
        put(static_cast<std::uint32_t>(f.values.size()), 4);
        if (f.values.size() * static_cast<std::size_t>(size) > 4) {
            put(value_offsets[i], 4);
            continue;
        }
        for (std::uint32_t v : f.values) put(v, size);
        for (std::size_t left = 4 - f.values.size() * static_cast<std::size_t>(size); left > 0; --left) bytes.push_back(0);
    }
    put(0, 4); // no next directory
    return bytes;
}

/// A zlib stream of `bytes`.
inline picture_bytes zlib_stream(const picture_bytes& bytes) {
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    picture_bytes stream(length);
    EXPECT_EQ(compress2(stream.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), 9), Z_OK);
    stream.resize(length);
    return stream;
}

/// The bytes of `parts` one after the other.
inline picture_bytes joined(std::initializer_list<picture_bytes> parts) {
    picture_bytes bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

/// A PNG chunk; `stated_length`, when set, is what its length field says instead of the truth.
struct png_chunk {
    std::string type;
    picture_bytes data;
    std::optional<std::uint32_t> stated_length = {};
};

/// `png` with `chunks` before its IEND chunk, or in its place when `keep_end` is false.
inline picture_bytes png_with_chunks(picture_bytes png, const std::vector<png_chunk>& chunks, bool keep_end = true) {
    constexpr std::size_t iend_bytes = 12;
    const picture_bytes iend(png.end() - iend_bytes, png.end());
    png.resize(png.size() - iend_bytes);
    for (const auto& chunk : chunks) {
        const std::uint32_t length = chunk.stated_length.value_or(static_cast<std::uint32_t>(chunk.data.size()));
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
        const std::size_t typed = png.size();
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        const std::uint32_t crc = png_crc(png.data() + typed, png.size() - typed);
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    }
    if (keep_end) png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

/// `png` with `chunk` right after its IHDR chunk, before the pixels.
inline picture_bytes png_with_chunk_after_header(const picture_bytes& png, const png_chunk& chunk) {
    constexpr std::size_t after_ihdr = 8 + 12 + 13;
    picture_bytes bytes(png.begin(), png.begin() + after_ihdr);
    const auto put = [&](std::uint32_t value) { put_tiff_number(bytes, false, value, 4); };
    put(static_cast<std::uint32_t>(chunk.data.size()));
    const std::size_t typed = bytes.size();
    bytes.insert(bytes.end(), chunk.type.begin(), chunk.type.end());
    bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    put(png_crc(bytes.data() + typed, bytes.size() - typed));
    bytes.insert(bytes.end(), png.begin() + after_ihdr, png.end());
    return bytes;
}

/// The body of an eXIf chunk: a big-endian TIFF header and one directory of `entries` ASCII
/// entries of `tag` (Make by default), each naming the whole body as its text.
inline picture_bytes exif_naming_itself(std::uint16_t entries, std::uint16_t tag = 0x010f) {
    picture_bytes body{'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto size = static_cast<std::uint32_t>(8 + 2 + 12 * std::size_t{entries} + 4);
    put_tiff_number(body, false, entries, 2);
    for (std::uint16_t i = 0; i < entries; ++i) {
        put_tiff_number(body, false, tag, 2);
        put_tiff_number(body, false, 2, 2); // ASCII
        put_tiff_number(body, false, size, 4);
        put_tiff_number(body, false, 0, 4);
    }
    put_tiff_number(body, false, 0, 4);
    return body;
}

/// A DICOM file's 128-byte preamble, its "DICM" mark and the start of its meta group.
inline picture_bytes dicom_preamble() {
    picture_bytes bytes(128, 0);
    const std::string mark("DICM\x02\x00\x00\x00UL\x04\x00\xc8\x00\x00\x00", 16);
    bytes.insert(bytes.end(), mark.begin(), mark.end());
    return bytes;
}

/// A Radiance HDR picture cut off after its header.
inline picture_bytes truncated_radiance() {
    return text_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 4\n\x02\x02");
}

/// A binary PPM header claiming 82224 x 8222 pixels, with no pixels.
inline picture_bytes huge_ppm_header() { return text_bytes("P6\n82224 8222\n255\n"); }

/// The number of file descriptors this process holds.
inline std::size_t open_descriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

} // namespace korvell::test
