#pragma once

// Small hand-made encoded pictures for the tests of picture decoding: encodings that are not ours,
// and PNG and TIFF headers that claim any size without the pixels to match.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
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

/// A classic TIFF header and first directory of (tag, type, count, value) entries and no pixels.
/// A SHORT value (type 3) sits in the first two of the four value bytes.
inline picture_bytes tiff_directory(bool little_endian, const std::vector<std::array<std::uint32_t, 4>>& entries,
                                    std::uint32_t directory_offset = 8) {
    picture_bytes bytes;
    const auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            const int shift = little_endian ? 8 * i : 8 * (count - 1 - i);
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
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
