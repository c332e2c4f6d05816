#include "gpu/impl/PictureHeader.h"

#include "tests/gpu/PictureSamples.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace korvell::impl {
namespace {

using test::picture_bytes;

picture_header header_of(const picture_bytes& bytes) {
    const auto header = read_picture_header(bytes.data(), bytes.size(), std::size_t{16} << 20);
    EXPECT_TRUE(header.has_value());
    return header.value_or(picture_header{});
}

// The decoder never sees a PNG's eXIf chunks, before its pixels or after them: everything else
// stays byte for byte.
TEST(PictureHeader, PngEXifChunksAreListedAndLeftOutOfTheDecodersBytes) {
    const picture_bytes png = test::encoded(cv::Mat(4, 4, CV_8UC1, cv::Scalar(9)), ".png");
    const picture_bytes exif = test::exif_naming_itself(3);
    const picture_bytes before = test::png_with_chunk_after_header(png, {"eXIf", exif});
    const picture_bytes both = test::png_with_chunks(before, {{"tEXt", {'k', 0, 'v'}}, {"eXIf", exif}});
    const picture_bytes text_only = test::png_with_chunks(png, {{"tEXt", {'k', 0, 'v'}}});

    EXPECT_TRUE(header_of(png).exif_chunks.empty());
    const auto chunks = header_of(both).exif_chunks;
    ASSERT_EQ(chunks.size(), 2u);
    const std::size_t chunk_bytes = 12 + exif.size();
    EXPECT_EQ(chunks[0].offset, 33u); // after the signature and IHDR
    EXPECT_EQ(chunks[0].length, chunk_bytes);
    // After the pixels and the text chunk, before IEND.
    EXPECT_EQ(chunks[1].offset, both.size() - 12 - chunk_bytes);
    EXPECT_EQ(chunks[1].length, chunk_bytes);
    EXPECT_EQ(without_ranges(both, chunks), text_only);
    EXPECT_EQ(without_ranges(png, {}), png);
}

// What the decoder would read of a TIFF, from its whole first directory: the strips, where they
// are, how many bytes each must expand to, and every value stored outside the entries.
TEST(PictureHeader, TiffBlocksAndDirectoryValuesAreReadFromTheWholeDirectory) {
    const cv::Mat grey(3, 16, CV_16UC1, cv::Scalar(500));
    // Strips of 2 rows: 64 bytes, then the last row's 32; both stated as 40 bytes.
    const picture_bytes strips = test::tiff_picture(
        grey, {.rows_per_strip = 2, .stated_block_bytes = 40,
               .extra_fields = {{700, 1, 100, picture_bytes(100, ' ')}, {40000, 7, 100, {}}}});
    const picture_header header = header_of(strips);
    EXPECT_EQ(header.bits_per_sample, 16u);
    EXPECT_EQ(header.samples_per_pixel, 1u);
    EXPECT_EQ(header.photometric, 1u);
    EXPECT_EQ(header.planar_configuration, 1u);
    EXPECT_EQ(header.blocks, 2u);
    EXPECT_EQ(header.located_blocks, 2u);
    EXPECT_FALSE(header.block_past_end);
    ASSERT_TRUE(header.densest_block);
    EXPECT_EQ(header.densest_block->index, 0u);
    EXPECT_EQ(header.densest_block->bytes, 40u);
    EXPECT_EQ(header.densest_block->decoded_bytes, 64u);
    // XMP and the field that shares its bytes, 100 each, and the two LONGs of offsets and of byte counts.
    EXPECT_EQ(header.directory_value_bytes, 200u + 8u + 8u);

    // 40 x 40 RGB in 32 x 32 tiles: four tiles of 3072 bytes, each stated as it is.
    const picture_header tiles =
        header_of(test::tiff_picture(cv::Mat(40, 40, CV_8UC3, cv::Scalar(1, 2, 3)), {.tile_width = 32, .tile_length = 32}));
    EXPECT_EQ(tiles.blocks, 4u);
    EXPECT_EQ(tiles.located_blocks, 4u);
    ASSERT_TRUE(tiles.densest_block);
    EXPECT_EQ(tiles.densest_block->bytes, 3072u);
    EXPECT_EQ(tiles.densest_block->decoded_bytes, 3072u);
    // BitsPerSample (three SHORTs), both offset and byte-count arrays (four LONGs each).
    EXPECT_EQ(tiles.directory_value_bytes, 6u + 16u + 16u);
}

TEST(PictureHeader, TiffDirectoriesThatCannotBeReadAsOneAreDamaged) {
    using entries = std::vector<std::array<std::uint32_t, 4>>;
    constexpr std::uint32_t type_short = 3, type_long = 4;
    const entries base{{256, type_long, 1, 16}, {257, type_long, 1, 16}, {258, type_short, 1, 8}};
    const auto with = [&](entries more) {
        entries all = base;
        all.insert(all.end(), more.begin(), more.end());
        return test::tiff_directory(true, all);
    };
    struct damaged_case {
        const char* name;
        picture_bytes bytes;
    };
    const damaged_case cases[] = {
        {"strip and tile offsets both", with({{273, type_long, 1, 8}, {279, type_long, 1, 16}, {324, type_long, 1, 8}})},
        {"strip and tile byte counts both", with({{273, type_long, 1, 8}, {279, type_long, 1, 16}, {325, type_long, 1, 16}})},
        {"offsets past the end", with({{273, type_long, 2, 100000}, {279, type_long, 1, 16}})},
        {"offsets as bytes", with({{273, 1, 1, 8}, {279, type_long, 1, 16}})},
        {"BitsPerSample twice", with({{258, type_short, 1, 16}})},
        {"SamplesPerPixel 0", with({{277, type_short, 1, 0}})},
        {"two PhotometricInterpretations in one field", with({{262, type_short, 2, 0x00020001}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_picture_header(c.bytes.data(), c.bytes.size(), 0));
    }
    EXPECT_TRUE(read_picture_header(with({}).data(), with({}).size(), 0)) << "the base directory reads";
}

} // namespace
} // namespace korvell::impl
