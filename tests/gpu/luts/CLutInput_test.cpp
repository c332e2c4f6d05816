/*
 * Exercises the two loaders that fill a LUT texture from outside data. The square loader reads a
 * 2D tiled layout from a picture or raw floats, and the cube loader reads a 3D volume. Each load
 * returns an Error that is false on success. A success replaces the texture and sets the LUT size,
 * while a refused load returns a code and keeps the previous texture and size. The refusal tests
 * therefore load a good LUT first and compare the texture handle afterwards.
 */
#include "gpu/luts/CLutCubeInput.h"
#include "gpu/luts/CLutSquareInput.h"

#include "tests/gpu/ClutTestSupport.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;

// Encodes a solid 8-bit, three-channel picture of the given size as PNG bytes, for feeding to
// load.
std::vector<std::uint8_t> png(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(10, 20, 30));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return bytes;
}

class CLutInputTest : public GpuTest {};

TEST_F(CLutInputTest, SquarePictureOfFiveHundredTwelveHoldsSixtyFourEntries) {
    CLutSquareInput lut(queue());
    // Before any load the LUT reports size 0 and no channels.
    EXPECT_EQ(lut.get_lut_size(), 0u);
    EXPECT_EQ(lut.get_channels(), 0u);
    EXPECT_EQ(lut.get_lut_type(), CLut::Type::lut_2d);
    ASSERT_FALSE(lut.load(png(512, 512)));
    // A side of 512 is 8 cubed, so the level is 8 and there are 8*8 = 64 entries per axis. The
    // decoded picture still becomes a four-channel float32 texture.
    EXPECT_EQ(lut.get_lut_size(), 64u);
    EXPECT_EQ(lut.get_channels(), 4u);
    EXPECT_EQ(lut.get_texture()->get_width(), 512u);
    EXPECT_EQ(lut.get_texture()->get_pixel_format(), TextureDesc::PixelFormat::float32);

    EXPECT_EQ(CLutSquareInput::lut_size_of_width(512), 64u);
    // 4096 is 16 cubed, giving 16*16 = 256, and width 0 gives 0.
    EXPECT_EQ(CLutSquareInput::lut_size_of_width(4096), 256u);
    EXPECT_EQ(CLutSquareInput::lut_size_of_width(0), 0u);

    const auto data = test::square_data(2);
    ASSERT_FALSE(lut.load_raw_vector(data, 8, 8));
    EXPECT_EQ(lut.get_lut_size(), 4u);
    EXPECT_EQ(download(lut.get_texture()), data);
    // 27 is 3 cubed, giving size 9; the vector and pointer overloads alike set the size from the
    // latest success.
    ASSERT_FALSE(lut.load_raw(test::square_data(3), 27, 27));
    EXPECT_EQ(lut.get_lut_size(), 9u) << "every successful load sets the size";
    ASSERT_FALSE(lut.load_raw(data.data(), 8, 8));
    EXPECT_EQ(lut.get_lut_size(), 4u);
}

TEST_F(CLutInputTest, SquareInputRefusesOtherShapesAndKeepsItsLut) {
    CLutSquareInput lut(queue());
    ASSERT_FALSE(lut.load_raw_vector(test::square_data(2), 8, 8));
    const auto previous = lut.get_texture();
    struct bad_case {
        const char* name;
        std::vector<float> data;
        std::size_t width, height, depth;
        int code;
    };
    // The shape cases are expected to give 300 and the short data 603. A 1 by 1 square is refused
    // even though 1 is 1 cubed, and so is any depth above 1.
    const bad_case cases[] = {
        {"width not equal to height", std::vector<float>(8 * 4 * 4), 8, 4, 1, 300},
        {"not a cube size", std::vector<float>(10 * 10 * 4), 10, 10, 1, 300},
        {"one pixel wide", std::vector<float>(4), 1, 1, 1, 300},
        {"a volume", std::vector<float>(8 * 8 * 2 * 4), 8, 8, 2, 300},
        {"data shorter than the LUT", std::vector<float>(8 * 8 * 4 - 1), 8, 8, 1, 603},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Error error = lut.load_raw_vector(c.data, c.width, c.height, c.depth);
        EXPECT_EQ(error.value(), c.code) << error.message();
        EXPECT_EQ(lut.get_texture(), previous);
        EXPECT_EQ(lut.get_lut_size(), 4u);
    }
    for (const auto& [width, height] : {std::pair{512, 256}, std::pair{100, 100}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " picture");
        // Decoded pictures go through the same shape check as raw data and give 300.
        EXPECT_EQ(lut.load(png(width, height)).value(), 300);
        EXPECT_EQ(lut.get_texture(), previous);
        EXPECT_EQ(lut.get_lut_size(), 4u);
    }
    const auto garbage = std::vector<std::uint8_t>{1, 2, 3, 4};
    // Bytes that do not decode as a picture give 400, separate from the shape code.
    EXPECT_EQ(lut.load(garbage.data(), garbage.size()).value(), 400);
    EXPECT_EQ(lut.get_lut_size(), 4u);
}

TEST_F(CLutInputTest, CubeInputLoadsVolumes) {
    CLutCubeInput lut(queue());
    EXPECT_EQ(lut.get_lut_type(), CLut::Type::lut_3d);
    const auto data = test::cube_data(3);
    // Data for size n holds n*n*n texels of four floats and downloads back unchanged from an n by
    // n by n volume.
    ASSERT_FALSE(lut.load_lut(data, 3));
    EXPECT_EQ(lut.get_lut_size(), 3u);
    const auto& texture = lut.get_texture();
    EXPECT_EQ(texture->get_type(), TextureDesc::Type::texture_3d);
    EXPECT_EQ(texture->get_depth(), 3u);
    EXPECT_EQ(download(texture), data);

    const auto big = test::cube_data(65);
    ASSERT_FALSE(lut.load_lut(big.data(), 65));
    EXPECT_EQ(lut.get_lut_size(), 65u);
    EXPECT_EQ(lut.get_texture()->get_width(), 65u);
    EXPECT_EQ(lut.get_texture()->get_depth(), 65u);

    // A one-entry LUT (the constant of a colour space without a table) is still a 3D image.
    ASSERT_FALSE(lut.load_lut(std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}, 1));
    EXPECT_EQ(lut.get_lut_size(), 1u);
    EXPECT_EQ(lut.get_texture()->get_type(), TextureDesc::Type::texture_3d);
}

TEST_F(CLutInputTest, CubeInputRefusesShortDataAndFlatShapes) {
    CLutCubeInput lut(queue());
    ASSERT_FALSE(lut.load_lut(test::cube_data(2), 2));
    const auto previous = lut.get_texture();
    struct bad_case {
        const char* name;
        Error error;
    };
    const std::vector<float> short_data(3 * 3 * 3 * 4 - 1);
    // Each load runs as the array is built, in order, before the loop looks at the results. All of
    // them must fail, so the size-2 texture survives all five.
    const bad_case cases[] = {
        {"data shorter than the LUT", lut.load_lut(short_data, 3)},
        {"size 0", lut.load_lut(std::vector<float>(4), 0)},
        {"not a cube", lut.load_raw_vector(std::vector<float>(4 * 4 * 2 * 4), 4, 4, 2)},
        {"a picture", lut.load(png(8, 8))},
        {"a square of raw data", lut.load_raw(std::vector<float>(8 * 8 * 4), 8, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.error);
        EXPECT_NE(c.error.value(), 0);
    }
    EXPECT_EQ(cases[0].error.value(), 603);
    // The cube loader takes raw data only as equal-sided volumes, and a picture is refused with
    // the same 300 the square loader uses.
    EXPECT_EQ(cases[3].error.value(), 300);
    EXPECT_EQ(lut.get_texture(), previous);
    EXPECT_EQ(lut.get_lut_size(), 2u) << "a failed load keeps the size of the LUT it keeps";
}

} // namespace
} // namespace korvell
