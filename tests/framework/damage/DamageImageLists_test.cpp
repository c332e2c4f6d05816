/*
 * Checks the dust, hairs and scratches image lists against the embedded picture sets. Each list
 * holds its size groups back to back in the order damage_cases gives, which is not ascending size.
 * Every entry must carry its group's PNG header and the embedded set's bytes at the same index,
 * and no two entries in a group may be equal. A GPU test then decodes the middle picture of each
 * group and checks that it is opaque neutral grey on black with something drawn.
 */
#include "framework/damage/DamageImageLists.h"

#include "framework/assets/EmbeddedPictures.h"
#include "tests/framework/DecodedPicture.h"
#include "framework/assets/PngHeader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvell {
namespace {

// One run of consecutive list entries: their expected size, how many there are, and the embedded
// set they must match index by index.
struct size_group {
    std::uint32_t width, height;
    std::size_t count;
    assets::picture_set source;
};

struct damage_case {
    const char* name;
    const ImageList* images;
    std::vector<size_group> groups;
};

// The totals are 800 dust (4 x 200), 600 hairs (3 x 200) and 200 scratches (4 x 50).
std::vector<damage_case> damage_cases() {
    using assets::picture_set;
    return {
        {"dust",
         &dust_images,
         {{128, 128, 200, picture_set::dust_128},
          {16, 16, 200, picture_set::dust_16},
          {32, 32, 200, picture_set::dust_32},
          {64, 64, 200, picture_set::dust_64}}},
        {"hairs",
         &hairs_images,
         {{128, 128, 200, picture_set::hairs_128},
          {256, 256, 200, picture_set::hairs_256},
          {64, 64, 200, picture_set::hairs_64}}},
        {"scratches",
         &scratches_images,
         {{256, 1024, 50, picture_set::scratches_256x1024},
          {64, 128, 50, picture_set::scratches_64x128},
          {128, 256, 50, picture_set::scratches_128x256},
          {128, 512, 50, picture_set::scratches_128x512}}},
    };
}

// Every picture in list order: RGB of its group's size, the embedded bytes, and different from
// every other picture of its size class.
TEST(DamageImageLists, GroupsInListOrder) {
    for (const damage_case& c : damage_cases()) {
        SCOPED_TRACE(c.name);
        std::size_t total = 0;
        for (const size_group& group : c.groups) total += group.count;
        ASSERT_EQ(c.images->size(), total);
        // index runs across every group of a list, while i restarts in each group and selects the
        // picture within that group's embedded set.
        std::size_t index = 0;
        for (const size_group& group : c.groups) {
            // The set holds whole byte vectors, so a size below count means two pictures in the
            // group are identical.
            std::set<std::vector<std::uint8_t>> distinct;
            for (std::size_t i = 0; i < group.count; ++i, ++index) {
                SCOPED_TRACE(index);
                const std::vector<std::uint8_t>& png = (*c.images)[index];
                const auto header = assets::read_png_header(png.data(), png.size());
                ASSERT_TRUE(header.has_value());
                EXPECT_EQ(header->width, group.width);
                EXPECT_EQ(header->height, group.height);
                EXPECT_EQ(header->bit_depth, 8);
                // Colour type 2 is RGB, so these files carry no alpha channel.
                EXPECT_EQ(header->colour_type, 2);
                EXPECT_EQ(header->interlace, 0);
                const assets::embedded_image embedded = assets::embedded_picture(group.source, i);
                ASSERT_EQ(png.size(), embedded.count);
                EXPECT_TRUE(std::equal(png.begin(), png.end(), embedded.data));
                distinct.insert(png);
            }
            EXPECT_EQ(distinct.size(), group.count);
        }
    }
}

// The GPU fixture supplies the queue that decode_picture needs.
class DamageDecode : public test::GpuTest {};

// One picture per size class: neutral grey on a black background, something drawn.
TEST_F(DamageDecode, GreyOnBlack) {
    for (const damage_case& c : damage_cases()) {
        std::size_t first = 0;
        for (const size_group& group : c.groups) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(group.width) + "x" + std::to_string(group.height));
            // The middle picture of each group is first + count / 2. For hairs 256x256, first is
            // 200, so entry 300 is decoded.
            const test::decoded_picture picture = test::decode_picture(queue(), (*c.images)[first + group.count / 2]);
            ASSERT_EQ(picture.width, group.width);
            ASSERT_EQ(picture.height, group.height);
            // All four corners must be black in every colour channel, which is the background.
            for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{0, 0}, {picture.width - 1, 0},
                                       {0, picture.height - 1}, {picture.width - 1, picture.height - 1}})
                for (std::size_t channel = 0; channel < 3; ++channel) EXPECT_EQ(picture.at(x, y, channel), 0.0f);
            bool grey = true;
            float brightest = 0.0f;
            for (std::size_t y = 0; y < picture.height; ++y)
                for (std::size_t x = 0; x < picture.width; ++x) {
                    grey = grey && picture.at(x, y, 0) == picture.at(x, y, 1) && picture.at(x, y, 1) == picture.at(x, y, 2);
                    brightest = std::max(brightest, picture.at(x, y, 0));
                    // No alpha in the file: opaque.
                    EXPECT_EQ(picture.alpha(x, y), test::opaque);
                }
            EXPECT_TRUE(grey);
            // A brightest value above 0.25 shows that something was drawn and not just left black.
            EXPECT_GT(brightest, 0.25f);
            // Moving first past this group lets the next group's middle index be found.
            first += group.count;
        }
    }
}

} // namespace
} // namespace korvell
