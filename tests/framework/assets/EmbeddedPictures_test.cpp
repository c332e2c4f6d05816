#include "framework/assets/EmbeddedPictures.h"

#include "framework/assets/PngHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace korvell::assets {
namespace {

int expected_colour_type(picture_kind kind) {
    return kind == picture_kind::dust || kind == picture_kind::hairs || kind == picture_kind::scratches ? 2 : 6;
}

// Every picture of every set: the header says the set's size and colour type, the file starts on
// a 16-byte boundary and its count word follows at the next multiple of 4.
TEST(EmbeddedPictures, EverySetHoldsItsPicturesInTheModuleLayout) {
    std::size_t total = 0;
    for (std::size_t s = 0; s < picture_set_count; ++s) {
        const picture_set set = static_cast<picture_set>(s);
        const picture_set_info& expected = info(set);
        SCOPED_TRACE(std::string(expected.name));
        ASSERT_EQ(embedded_count(set), static_cast<std::size_t>(expected.count));
        for (std::size_t i = 0; i < embedded_count(set); ++i) {
            SCOPED_TRACE(i);
            const embedded_image image = embedded_picture(set, i);
            ASSERT_NE(image.data, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.data) % 16, 0u);
            const auto header = assets::read_png_header(image.data, image.count);
            ASSERT_TRUE(header.has_value());
            EXPECT_EQ(header->width, static_cast<std::uint32_t>(expected.width));
            EXPECT_EQ(header->height, static_cast<std::uint32_t>(expected.height));
            EXPECT_EQ(header->bit_depth, 8);
            EXPECT_EQ(header->colour_type, expected_colour_type(expected.kind));
            EXPECT_EQ(header->interlace, 0);
            // The file ends with its IEND chunk, so the count covers exactly the file.
            EXPECT_EQ(std::memcmp(image.data + image.count - 8, "IEND", 4), 0);
            const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(image.data) + image.count;
            std::uint32_t stored = 0;
            std::memcpy(&stored, reinterpret_cast<const void*>((end + 3) & ~std::uintptr_t{3}), sizeof stored);
            EXPECT_EQ(stored, image.count);
        }
        total += embedded_count(set);
    }
    // 357 gate pictures less the shared ones, 1,600 damage pictures, 2 legend pictures.
    EXPECT_EQ(total, 1886u);
}

TEST(EmbeddedPictures, OutsideTheModuleIsEmpty) {
    const auto beyond = static_cast<picture_set>(picture_set_count);
    EXPECT_EQ(embedded_count(beyond), 0u);
    EXPECT_EQ(embedded_picture(beyond, 0).data, nullptr);
    EXPECT_EQ(embedded_picture(static_cast<picture_set>(-1), 0).data, nullptr);
    const embedded_image past_end = embedded_picture(picture_set::dust_16, 200);
    EXPECT_EQ(past_end.data, nullptr);
    EXPECT_EQ(past_end.count, 0u);
}

} // namespace
} // namespace korvell::assets
