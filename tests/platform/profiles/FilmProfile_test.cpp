/*
 * Checks how a film profile fills its slots, which the cases show to be four, from a multi-LUT
 * file in file order. Loading stops at the first picture that fails to decode. Indices outside the
 * slots give an empty pointer.
 */
#include "platform/profiles/FilmProfile.h"

#include "tests/gpu/GpuTest.h"
#include "tests/platform/support/ProfileFixtures.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using FilmProfileTest = test::GpuTest;

// The constructor takes the LUT type as a plain int32, hence the cast.
constexpr std::int32_t lut_3d = static_cast<std::int32_t>(CLut::Type::lut_3d);

/// 'i' for an identity LUT, 'v' for an inverted one, '-' for an empty slot, told by the first entry.
std::string slot_looks(const FilmProfile& profile) {
    std::string looks;
    for (std::int32_t i = 0; i < FilmProfile::slot_count; ++i) {
        const auto& lut = profile.get_clut(i);
        if (!lut) {
            looks += '-';
            continue;
        }
        EXPECT_EQ(lut->get_lut_type(), CLut::Type::lut_3d);
        // The identity LUT's first entry is black, about 0, and the inverted one's is near 1, so
        // 0.5 tells them apart.
        looks += test::download(lut->get_texture()).at(0) > 0.5f ? 'v' : 'i';
    }
    return looks;
}

TEST_F(FilmProfileTest, FillsSlotsInFileOrder) {
    const auto identity = test::identity_lut_png(2);
    const auto inverted = test::inverted_lut_png(2);
    struct slot_case {
        const char* name;
        std::vector<test::bytes> luts;
        const char* looks;
    };
    const slot_case cases[] = {
        {"no LUT", {}, "----"},
        {"two LUTs leave slots 2 and 3 empty", {inverted, identity}, "vi--"},
        {"five LUTs fill four slots", {identity, inverted, inverted, identity, inverted}, "ivvi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilmProfile profile(queue(), lut_3d, {}, 2, false);
        platform::MLutXmpFile file;
        file.luts = c.luts;
        const Error error = profile.load_luts(file);
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(slot_looks(profile), c.looks);
    }
}

TEST_F(FilmProfileTest, StopsAtTheFirstBadPicture) {
    FilmProfile profile(queue(), lut_3d, {}, 2, false);
    platform::MLutXmpFile file;
    file.luts = {test::inverted_lut_png(2), {'j', 'u', 'n', 'k'}, test::identity_lut_png(2)};
    // load_luts reports the failure but keeps the slot filled before the bad picture. The identity
    // picture after it is never loaded.
    EXPECT_TRUE(profile.load_luts(file));
    EXPECT_EQ(slot_looks(profile), "v---");
}

TEST_F(FilmProfileTest, IndexOutsideTheSlotsIsEmpty) {
    FilmProfile profile(queue(), lut_3d, {}, 2, false);
    platform::MLutXmpFile file;
    file.luts = {test::identity_lut_png(2), test::identity_lut_png(2), test::identity_lut_png(2),
                 test::identity_lut_png(2)};
    ASSERT_FALSE(profile.load_luts(file));
    for (const std::int32_t index : {-1, 4, 1000}) {
        SCOPED_TRACE(index);
        // -1, 4 and 1000 each give an empty pointer rather than failing, while slot 3 is filled.
        EXPECT_FALSE(profile.get_clut(index));
    }
    EXPECT_TRUE(profile.get_clut(3));
}

} // namespace
} // namespace korvell
