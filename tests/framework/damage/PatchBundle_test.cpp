/*
 * Checks how PatchBundle sorts PNG pictures into size classes keyed by pixel area, caps and pads
 * each class to a common capacity, looks pictures up by class and index, and skips pictures whose
 * header it cannot read. The class_bytes helper gathers a class's pictures as a multiset of bytes,
 * so most tests compare content without depending on the order inside a class. The last two tests
 * pin that order down: a class holds each picture once but not in input order, and seeding the
 * patch engines before construction makes the order repeatable.
 */
#include "framework/damage/PatchBundle.h"

#include "core/StringHash.h"
#include "framework/damage/PatchRandom.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/support/LogTail.h"

#include <gtest/gtest.h>

#include <set>

namespace korvell {
namespace {

using test::png_picture;

/// The pictures of a class, by their bytes.
std::multiset<std::vector<std::uint8_t>> class_bytes(const PatchBundle& bundle, std::uint64_t key) {
    std::multiset<std::vector<std::uint8_t>> bytes;
    // Walks indices up to get_image_count, so a padded class yields its copies too; the multiset
    // keeps those duplicates and ignores order.
    for (std::size_t i = 0; i < bundle.get_image_count(key); ++i) bytes.insert(bundle.get_image(key, i)->bytes);
    return bytes;
}

TEST(PatchBundle, GroupsPicturesByAreaAndFillsShortClassesUp) {
    // Three 4 x 4 pictures and one 8 x 2 (the same area), two 2 x 2 and one 16 x 1.
    const ImageList pictures{png_picture(4, 4, 1), png_picture(2, 2, 2), png_picture(8, 2, 3),
                             png_picture(4, 4, 4), png_picture(16, 1, 5), png_picture(2, 2, 6)};
    // The {3} is the mode list, echoed back by get_modes; no capacity is passed, so the
    // constructor's default applies.
    const PatchBundle bundle(test::dust_like("test"), pictures, {3});
    // Keys come back smallest first even though an area-16 picture is listed first: 2 x 2 gives 4,
    // and 4 x 4, 8 x 2 and 16 x 1 all give 16.
    EXPECT_EQ(bundle.get_size_keys(), (std::vector<std::uint64_t>{4, 16}));
    EXPECT_EQ(bundle.get_modes(), std::vector<std::int32_t>{3});
    EXPECT_EQ(bundle.get_state().id, "test");
    // The capacity drops to the largest class (four of area 16); the class of area 4 is filled
    // up with copies of its own two pictures.
    EXPECT_EQ(bundle.get_image_count(16), 4u);
    EXPECT_EQ(bundle.get_image_count(4), 4u);
    EXPECT_EQ(class_bytes(bundle, 16), (std::multiset<std::vector<std::uint8_t>>{pictures[0], pictures[2], pictures[3],
                                                                                  pictures[4]}));
    EXPECT_EQ(class_bytes(bundle, 4), (std::multiset<std::vector<std::uint8_t>>{pictures[1], pictures[1], pictures[5],
                                                                                 pictures[5]}));
    const auto image = bundle.get_image(4, 0);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    // Each image carries the hash of the bundle state's id, not of the picture.
    EXPECT_EQ(image->id_hash, string_hash("test"));
}

TEST(PatchBundle, KeepsAtMostTheCapacityPerClass) {
    const ImageList pictures{png_picture(4, 4, 1), png_picture(4, 4, 2), png_picture(4, 4, 3), png_picture(2, 2, 4)};
    // With capacity 2, area 16 keeps two of its three pictures, and area 4, with one picture, is
    // filled up to two.
    const PatchBundle bundle(test::dust_like("capped"), pictures, {}, 2);
    EXPECT_EQ(bundle.get_image_count(16), 2u);
    EXPECT_EQ(bundle.get_image_count(4), 2u);
}

TEST(PatchBundle, LooksUpModuloTheClassAndFindsNothingElsewhere) {
    const ImageList pictures{png_picture(4, 4, 1), png_picture(4, 4, 2), png_picture(4, 4, 3)};
    const PatchBundle bundle(test::dust_like("lookup"), pictures, {});
    // Indices wrap modulo the class size of 3, so 4 gives 1 and 3 gives 0; pointer equality shows
    // the same stored image comes back.
    EXPECT_EQ(bundle.get_image(16, 4), bundle.get_image(16, 1));
    EXPECT_EQ(bundle.get_image(16, 3), bundle.get_image(16, 0));
    // An area without a class yields nullptr and a count of 0 rather than failing.
    EXPECT_EQ(bundle.get_image(17, 0), nullptr);
    EXPECT_EQ(bundle.get_image_count(17), 0u);
}

TEST(PatchBundle, SkipsPicturesWithoutAReadableHeader) {
    // Sixty-four bytes without a PNG signature.
    std::vector<std::uint8_t> not_png(64, 0x42);
    std::vector<std::uint8_t> empty_size = png_picture(4, 4, 9);
    // In a PNG, bytes 16 to 23 are the IHDR width and height, so the header stays readable but
    // gives 0 x 0.
    for (int i = 16; i < 24; ++i) empty_size[static_cast<std::size_t>(i)] = 0; // width and height 0
    // Only picture 1 is usable; picture 2 is eight bytes, shorter than a header.
    const ImageList pictures{not_png, png_picture(4, 4, 1), std::vector<std::uint8_t>(8, 0x89), empty_size};
    // The log tail is opened before the bundle is built so that it records the skip messages.
    const test::LogTail log;
    const PatchBundle bundle(test::dust_like("skips"), pictures, {});
    EXPECT_EQ(bundle.get_size_keys(), std::vector<std::uint64_t>{16});
    EXPECT_EQ(bundle.get_image_count(16), 1u);
    EXPECT_TRUE(log.contains("ERROR : PatchControllerImpl error: picture 0 of skips has no readable PNG header"))
        << log.text();
    EXPECT_TRUE(log.contains("PatchControllerImpl error: picture 3 of skips has an unsupported size 0 x 0"));
}

TEST(PatchBundle, APictureWithDamagedDataIsMeasuredFromItsHeader) {
    // Decoding is the patch cache's: the bundle measures without decoding.
    const ImageList pictures{test::damaged_png(8, 8)};
    // The damaged picture's header still gives 8 x 8, so it lands in the class of area 64.
    const PatchBundle bundle(test::dust_like("damaged"), pictures, {});
    EXPECT_EQ(bundle.get_image_count(64), 1u);
}

TEST(PatchBundle, NoPicturesNoClasses) {
    const PatchBundle bundle(test::dust_like("none"), ImageList{}, {});
    EXPECT_TRUE(bundle.get_size_keys().empty());
    EXPECT_EQ(bundle.get_image(0, 0), nullptr);
    // Capacity 0 leaves no class even for a valid picture.
    const PatchBundle no_capacity(test::dust_like("zero"), ImageList{png_picture(2, 2, 1)}, {}, 0);
    EXPECT_TRUE(no_capacity.get_size_keys().empty());
}

TEST(PatchBundle, ShufflesEachClassOnce) {
    ImageList pictures;
    // Twenty-four distinct 2 x 2 pictures, all in the class of area 4.
    for (unsigned i = 0; i < 24; ++i) pictures.push_back(png_picture(2, 2, i));
    const PatchBundle bundle(test::dust_like("shuffled"), pictures, {});
    std::multiset<std::vector<std::uint8_t>> all(pictures.begin(), pictures.end());
    EXPECT_EQ(class_bytes(bundle, 4), all) << "each picture once";
    bool reordered = false;
    // Set as soon as any index holds a picture other than the input's picture at that index.
    for (std::size_t i = 0; i < pictures.size(); ++i) reordered |= bundle.get_image(4, i)->bytes != pictures[i];
    EXPECT_TRUE(reordered) << "24 pictures keep their order by chance once in 24!";
}

/// The picture order of a class is shuffled from an engine that the patch engines' seed also
/// starts, so a tool can repeat a render in a new process; other seeds give other orders.
TEST(PatchBundle, ThePictureOrderFollowsThePatchEnginesSeed) {
    ImageList pictures;
    for (int i = 0; i < 12; ++i) pictures.push_back(png_picture(4, 4, static_cast<unsigned>(i + 1)));
    const auto order = [&](std::uint64_t seed) {
        // Seeds both engines before each construction; the order is read back by index.
        impl::seed_patch_engines(seed, seed + 1);
        const PatchBundle bundle(test::dust_like("ordered"), pictures, {});
        std::vector<std::vector<std::uint8_t>> bytes;
        for (std::size_t i = 0; i < bundle.get_image_count(16); ++i) bytes.push_back(bundle.get_image(16, i)->bytes);
        return bytes;
    };
    const auto first = order(5);
    EXPECT_EQ(order(5), first);
    // A different seed gives a different order.
    EXPECT_NE(order(6), first);
}

} // namespace
} // namespace korvell
