#include "platform/profiles/CameraProfile.h"

#include "tests/gpu/GpuTest.h"
#include "tests/platform/support/ProfileFixtures.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using CameraProfileTest = test::GpuTest;

TEST_F(CameraProfileTest, LoadsTheSquarePictureAsA3DLut) {
    SpaceDescriptor space;
    space.id = "aces_cct";
    CameraProfile profile(queue(), space, 2, false);
    EXPECT_FALSE(profile.get_clut());
    EXPECT_EQ(profile.get_space().id, "aces_cct");

    platform::CLutXmpFile file;
    file.lut = test::inverted_lut_png(2);
    const Error error = profile.load_lut(file);
    ASSERT_FALSE(error) << error.message();
    const auto& lut = profile.get_clut();
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->get_lut_type(), CLut::Type::lut_3d);
    EXPECT_EQ(lut->get_lut_size(), 4u);
    const auto pixels = test::download(lut->get_texture());
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u * 4u);
    // The inverted look: the first entry (black) becomes nearly white, the last nearly black.
    EXPECT_GT(pixels[0], 0.9f);
    EXPECT_LT(pixels[pixels.size() - 4], 0.1f);
}

TEST_F(CameraProfileTest, FailedLoadKeepsThePreviousLut) {
    CameraProfile profile(queue(), {}, 2, false);
    platform::CLutXmpFile file;
    file.lut = test::identity_lut_png(2);
    ASSERT_FALSE(profile.load_lut(file));
    const auto before = profile.get_clut();

    struct bad_case {
        const char* name;
        test::bytes lut;
    };
    const bad_case cases[] = {{"no bytes", {}}, {"not a picture", {'j', 'u', 'n', 'k'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file.lut = c.lut;
        EXPECT_TRUE(profile.load_lut(file));
        EXPECT_EQ(profile.get_clut(), before);
    }
}

} // namespace
} // namespace korvell
