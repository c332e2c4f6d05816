/*
 * Runs EdgesDetector on uploaded float textures and checks the four channels of its output.
 * Uniform images must give zeros, and a step in luma along x lights only channel 0 while a step
 * along y lights channel 1, with channels 2 and 3 staying zero on straight edges. The destination
 * may be smaller than the source. Further tests compare the sixteen-lane and one-lane results and
 * check that null textures fail at process.
 */
#include "gpu/filters/EdgesDetector.h"

#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

class EdgesDetectorTest : public GpuTest {
protected:
    // The destination is dw x dh and may differ in size from the w x h source.
    std::vector<float> detect(const std::vector<float>& pixels, std::size_t w, std::size_t h,
                              const EdgesDetector::Options& options, std::size_t dw, std::size_t dh) {
        const auto source = upload(queue(), w, h, pixels);
        const auto destination = TextureHolder::Make(queue(), desc_2d(dw, dh));
        EdgesDetector(queue(), options, source, destination, false, "").process();
        return download(destination);
    }
};

TEST_F(EdgesDetectorTest, UniformImageHasNoEdges) {
    const std::vector<float> grey(32 * 20 * 4, 0.6f);
    struct uniform_case {
        const char* name;
        EdgesDetector::Options options;
        std::size_t dw, dh;
    };
    const uniform_case cases[] = {
        {"chromatic-aberration options", {1.0f, 2.0f, 3.0f, 4.0f}, 32, 20},
        {"coarse details, unblurred mask", {0.0f, 0.0f, 1.0f, 10.0f}, 32, 20},
        {"smaller destination", {0.5f, 4.0f, 2.0f, 4.0f}, 16, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = detect(grey, 32, 20, c.options, c.dw, c.dh);
        // Output holds four floats per destination texel, so a smaller destination gives a smaller
        // buffer.
        ASSERT_EQ(out.size(), c.dw * c.dh * 4);
        // ASSERT stops at the first nonzero value; the message gives texel index and channel.
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.0f, 1e-6f) << i / 4 << " " << i % 4;
    }
}

TEST_F(EdgesDetectorTest, VerticalEdgeLightsTheHorizontalGradientOnly) {
    // Columns 0-15 black, 16-31 white: a luma step along x.
    const std::size_t w = 32, h = 12;
    std::vector<float> pixels;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const float v = x < 16 ? 0.0f : 1.0f;
            pixels.insert(pixels.end(), {v, v, v, 1.0f});
        }
    const auto out = detect(pixels, w, h, {1.0f, 0.0f, 1.0f, 4.0f}, w, h);
    for (std::size_t y = 0; y < h; ++y) {
        SCOPED_TRACE(y);
        for (std::size_t x = 0; x < w; ++x) {
            const float* p = &out[(y * w + x) * 4];
            EXPECT_NEAR(p[1], 0.0f, 1e-4f) << "no vertical gradient at " << x;
            EXPECT_NEAR(p[2], 0.0f, 1e-4f) << "no corner at " << x;
            EXPECT_NEAR(p[3], 0.0f, 1e-4f) << "no soft corner at " << x;
            // Columns 10 to 21, six on each side of the step, are left unchecked for channel 0
            // because the response near the step may spread into them.
            if (x < 10 || x > 21) {
                EXPECT_NEAR(p[0], 0.0f, 1e-4f) << "far from the edge at " << x;
            }
        }
        // Strong right at the step, the same on every row.
        EXPECT_GT(out[(y * w + 15) * 4], 0.5f);
        EXPECT_GT(out[(y * w + 16) * 4], 0.5f);
        // Every row has the same input, so each row's response must be bit for bit that of row 0.
        EXPECT_EQ(out[(y * w + 15) * 4], out[15 * 4]);
    }
}

TEST_F(EdgesDetectorTest, EdgeAlongRowsLightsTheVerticalGradient) {
    // Rows 0-7 white, 8-15 black.
    const std::size_t w = 10, h = 16;
    std::vector<float> pixels;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const float v = y < 8 ? 1.0f : 0.0f;
            pixels.insert(pixels.end(), {v, v, v, 1.0f});
        }
    const auto out = detect(pixels, w, h, {1.0f, 0.0f, 1.0f, 4.0f}, w, h);
    for (std::size_t x = 0; x < w; ++x) {
        // Row 7 is the last white row, just above the step; its x gradient stays zero because each
        // row is uniform.
        EXPECT_GT(out[(7 * w + x) * 4 + 1], 0.5f) << x;
        EXPECT_NEAR(out[(7 * w + x) * 4 + 0], 0.0f, 1e-4f) << x;
        // Row 0 is far enough from the step to show no y gradient.
        EXPECT_NEAR(out[(0 * w + x) * 4 + 1], 0.0f, 1e-4f) << x;
    }
}

TEST_F(EdgesDetectorTest, SixteenLanesGiveTheOneLaneMask) {
    // Rows that end in a partial work item. What is left is float rounding, except where it tips
    // a value of the half-float edge texture to the neighbouring half float: one unit in the last
    // place of a half below 1 is at most 2^-11 (4.9e-4), which the mask's blur only averages.
    constexpr int width = 211, height = 9;
    const auto pixels = test::random_host_image(width, height, 12, 0.0f, 1.5f).pixels;
    // Two option sets, the first matching the uniform test's first case.
    for (const EdgesDetector::Options options : {EdgesDetector::Options{1.0f, 2.0f, 3.0f, 4.0f},
                                                 EdgesDetector::Options{0.0f, 0.0f, 1.5f, 10.0f}}) {
        const auto results = test::run_in_both_storages(
            queue(), width, height, pixels, [&](const void* q, const auto& source, const auto& destination) {
                return std::make_shared<EdgesDetector>(q, options, source, destination, true, "");
            });
        EXPECT_LE(results.max_difference(), 4.9e-4f);
    }
}

TEST_F(EdgesDetectorTest, MissingTexturesThrow) {
    // Null textures are accepted when building; process is where the missing textures raise
    // std::runtime_error.
    EdgesDetector detector(queue(), {1.0f, 2.0f, 3.0f, 4.0f}, nullptr, nullptr, false, "");
    EXPECT_THROW(detector.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
