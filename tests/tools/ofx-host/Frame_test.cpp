/*
 * Tests the frame file helpers. write_frame and read_frame round-trip float RGBA frames through
 * EXR, TIFF and PNG. read_frame widens pixel types it cannot convert directly and gives an opaque
 * alpha when the file has none. A failed write_frame returns an error and leaves no file.
 * frame_path fills a # placeholder with a zero-padded number, and resize_frame averages areas.
 */
#include "tools/ofx-host/Frame.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace korvell::ofx::host {
namespace {

// Fills red and green with ramps and alpha with a falling ramp, so every channel varies across the
// frame. The ramps divide by size minus one, so width and height must each be at least 2.
Frame gradient(int width, int height) {
    Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = frame.row(y) + x * 4;
            p[0] = static_cast<float>(x) / static_cast<float>(width - 1);
            p[1] = static_cast<float>(y) / static_cast<float>(height - 1);
            p[2] = 0.25f;
            p[3] = 1.0f - 0.5f * p[0];
        }
    return frame;
}

// Both frames must have the same pixel count; all four channels are compared.
float max_difference(const Frame& a, const Frame& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::fabs(a.pixels[i] - b.pixels[i]));
    return worst;
}

TEST(FrameFiles, RoundTripsThroughEachFormat) {
    test::TempDir dir;
    const Frame frame = gradient(17, 9);
    struct row {
        const char* file;
        float tolerance;
    };
    // EXR and TIFF must come back exactly. PNG stores at most 16 bits per channel, so each value
    // may be off by one step of 1/65535.
    for (const row& r : {row{"f.exr", 0.0f}, row{"f.tif", 0.0f}, row{"f.png", 1.0f / 65535.0f}}) {
        SCOPED_TRACE(r.file);
        ASSERT_FALSE(write_frame(dir / r.file, frame));
        auto read = read_frame(dir / r.file);
        ASSERT_TRUE(read) << read.error().message();
        ASSERT_EQ(read->width, 17);
        ASSERT_EQ(read->height, 9);
        EXPECT_LE(max_difference(*read, frame), r.tolerance);
    }
}

// Pixel types the colour conversion cannot take directly (a double TIFF) are read as floats,
// with an opaque alpha where the file has none.
TEST(FrameFiles, ReadsDoubleTiffs) {
    test::TempDir dir;
    // 3 rows by 5 columns, one channel of doubles, with the pixel at row 2, column 4 raised to
    // 0.75.
    cv::Mat image(3, 5, CV_64FC1, cv::Scalar(0.25));
    image.at<double>(2, 4) = 0.75;
    const std::string path = dir / "double.tif";
    ASSERT_TRUE(cv::imwrite(path, image));
    // Confirms the file really holds doubles, so the test reaches that read path.
    ASSERT_EQ(cv::imread(path, cv::IMREAD_UNCHANGED).depth(), CV_64F);
    auto read = read_frame(path);
    ASSERT_TRUE(read) << read.error().message();
    ASSERT_EQ(read->width, 5);
    ASSERT_EQ(read->height, 3);
    // The single grey channel is copied into R, G and B.
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(read->row(0)[c], 0.25f);
        EXPECT_FLOAT_EQ(read->row(2)[4 * 4 + c], 0.75f);
    }
    EXPECT_FLOAT_EQ(read->row(2)[4 * 4 + 3], 1.0f);
}

TEST(FrameFiles, ClearErrors) {
    test::TempDir dir;
    EXPECT_FALSE(read_frame(dir / "missing.exr"));
    // An unknown extension, an empty frame and a missing folder each give an error.
    EXPECT_TRUE(write_frame(dir / "frame.bmpx", gradient(4, 4)));
    EXPECT_TRUE(write_frame(dir / "empty.exr", Frame()));
    EXPECT_TRUE(write_frame(dir / "no-such-folder/frame.exr", gradient(4, 4)));
}

// A write that fails leaves nothing behind, under the final name or any other.
TEST(FrameFiles, NoPartialFiles) {
    test::TempDir dir;
    // A directory occupying the name makes this write fail. The listing must then hold only that
    // directory and the good PNG, so neither write left an extra file.
    std::filesystem::create_directory(dir / "taken.exr");
    EXPECT_TRUE(write_frame(dir / "taken.exr", gradient(4, 4)));
    ASSERT_FALSE(write_frame(dir / "frame.png", gradient(4, 4)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame.png", "taken.exr"}));
}

TEST(FrameFiles, NumberedPaths) {
    // # becomes the number padded to four digits; a longer number is written in full. Only the
    // first # is replaced, and a path without # comes back unchanged.
    EXPECT_EQ(frame_path("out#.exr", 7), "out0007.exr");
    EXPECT_EQ(frame_path("a/b#c#.png", 12345), "a/b12345c#.png");
    EXPECT_EQ(frame_path("still.png", 3), "still.png");
}

// Red holds x+y. Halving 4x2 to 2x1 averages 0,1,1,2 to 1 on the left and 2,3,3,4 to 3 on the
// right.
TEST(FrameFiles, ResizeAveragesAreas) {
    Frame frame(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) frame.row(y)[x * 4] = static_cast<float>(x + y);
    const Frame half = resize_frame(frame, 2, 1);
    EXPECT_FLOAT_EQ(half.row(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(half.row(0)[4], 3.0f);
}

} // namespace
} // namespace korvell::ofx::host
