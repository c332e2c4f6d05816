/*
 * Checks that the identity LUT classes fill their textures with each entry's own input colour.
 * Each test builds a LUT on the fixture's queue, downloads the texture as four floats per texel,
 * and checks channels by flat index. Red follows x and green follows y; blue follows depth in 3D
 * or the tile position in 2D; alpha is always 1. The last test covers size and pixel-format
 * options and the exception thrown for size zero.
 */
#include "gpu/luts/CLut1DIdentity.h"
#include "gpu/luts/CLut2DIdentity.h"
#include "gpu/luts/CLut3DIdentity.h"

#include "tests/gpu/ClutTestSupport.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using test::download;
using test::entry;
using test::GpuTest;

class CLutIdentityTest : public GpuTest {};

// Five entries give a step of 1/(5-1) = 0.25, so entry i holds i*0.25 in red, green and blue.
TEST_F(CLutIdentityTest, OneDimensionalHoldsEvenSteps) {
    CLut1DIdentity lut(queue(), 5, true, "");
    EXPECT_EQ(lut.get_lut_size(), 5u);
    EXPECT_EQ(lut.get_lut_type(), CLut::Type::lut_1d);
    EXPECT_EQ(lut.get_channels(), 4u);
    ASSERT_EQ(lut.get_texture()->get_type(), TextureDesc::Type::texture_1d);
    const auto texels = download(lut.get_texture());
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(texels[i * 4 + 0], expected[i]);
        EXPECT_FLOAT_EQ(texels[i * 4 + 1], expected[i]);
        EXPECT_FLOAT_EQ(texels[i * 4 + 2], expected[i]);
        EXPECT_EQ(texels[i * 4 + 3], 1.0f);
    }
}

TEST_F(CLutIdentityTest, ThreeDimensionalHoldsTheCornersOfTheCube) {
    CLut3DIdentity lut(queue(), 2, false, "");
    EXPECT_EQ(lut.get_lut_type(), CLut::Type::lut_3d);
    const auto& texture = lut.get_texture();
    ASSERT_EQ(texture->get_type(), TextureDesc::Type::texture_3d);
    EXPECT_EQ(texture->get_depth(), 2u);
    const auto texels = download(texture);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // With size 2 the flat index packs x in bit 0, y in bit 1 and z in bit 2, so texel 5
        // (binary 101) is red 1, green 0, blue 1.
        EXPECT_EQ(texels[i * 4 + 0], static_cast<float>(i & 1));
        EXPECT_EQ(texels[i * 4 + 1], static_cast<float>((i >> 1) & 1));
        EXPECT_EQ(texels[i * 4 + 2], static_cast<float>((i >> 2) & 1));
        EXPECT_EQ(texels[i * 4 + 3], 1.0f);
    }
    const auto larger = download(CLut3DIdentity(queue(), 5, false, "").get_texture());
    // Texels are stored with x fastest, then y, then z; each coordinate times the step 0.25 gives
    // the expected colour.
    const std::size_t at = ((3 * 5 + 1) * 5 + 4) * 4; // texel (4, 1, 3)
    EXPECT_FLOAT_EQ(larger[at + 0], 1.0f);
    EXPECT_FLOAT_EQ(larger[at + 1], 0.25f);
    EXPECT_FLOAT_EQ(larger[at + 2], 0.75f);
}

TEST_F(CLutIdentityTest, TwoDimensionalTilesBlueSlices) {
    CLut2DIdentity lut(queue(), 4, true, "");
    // Size 4 lays out 2 by 2 tiles of 4 by 4, one tile per blue slice, giving an 8 by 8 texture
    // with a step of 1/3.
    EXPECT_EQ(lut.get_level(), 2u);
    EXPECT_EQ(lut.get_lut_type(), CLut::Type::lut_2d);
    const auto& texture = lut.get_texture();
    ASSERT_EQ(texture->get_width(), 8u);
    ASSERT_EQ(texture->get_height(), 8u);
    const auto texels = download(texture);
    // Texel (5, 2): tile column 1, tile row 0, so blue slice 1, red entry 1, green entry 2.
    const std::size_t at = (2 * 8 + 5) * 4;
    EXPECT_FLOAT_EQ(texels[at + 0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(texels[at + 1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(texels[at + 2], 1.0f / 3.0f);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x) {
            // Every one of the 64 texels is compared with the colour square_input gives for its
            // position at level 2.
            const auto in = test::square_input(x, y, 2);
            for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(texels[(y * 8 + x) * 4 + k], in[k]) << x << "," << y;
            EXPECT_EQ(texels[(y * 8 + x) * 4 + 3], 1.0f);
        }
    const auto last = (7 * 8 + 7) * 4;
    // Texel (7, 7) is in tile column 1 and row 1, so blue slice 3, red entry 3 and green entry 3:
    // each equals 3/3.
    EXPECT_EQ(texels[last + 0], 1.0f) << "the last entry is input 1";
    EXPECT_EQ(texels[last + 2], 1.0f);
}

TEST_F(CLutIdentityTest, SizesOptionsAndFailures) {
    CLut2DIdentity not_square(queue(), 33, true, "");
    EXPECT_EQ(not_square.get_lut_size(), 33u);
    // Size 33 is kept as given, with level 5 and a width of 5*5*5 = 125, just as size 4 has level
    // 2 and width 2*2*2 = 8.
    EXPECT_EQ(not_square.get_level(), 5u);
    EXPECT_EQ(not_square.get_texture()->get_width(), 125u);

    // Options takes the LUT size, then the texel format, which reaches the texture as given.
    CLut3DIdentity half(queue(), CLut::Options{3, TextureDesc::PixelFormat::float16}, true, "");
    EXPECT_EQ(half.get_texture()->get_pixel_format(), TextureDesc::PixelFormat::float16);
    CLut2DIdentity bytes(queue(), CLut::Options{4, TextureDesc::PixelFormat::uint8}, true, "");
    EXPECT_EQ(bytes.get_texture()->get_pixel_format(), TextureDesc::PixelFormat::uint8);

    EXPECT_THROW(CLut1DIdentity(queue(), 0, true, ""), texture::memory_exception);
    // The typed zero keeps the call on the size-taking constructor; each dimensionality refuses
    // size zero with the same exception.
    EXPECT_THROW(CLut2DIdentity(queue(), std::size_t{0}, true, ""), texture::memory_exception);
    EXPECT_THROW(CLut3DIdentity(queue(), std::size_t{0}, true, ""), texture::memory_exception);
}

} // namespace
} // namespace korvell
