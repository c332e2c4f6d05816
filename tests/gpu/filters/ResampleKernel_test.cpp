/*
 * Checks the GPU resample kernel against host reference samplers. Each GPU test builds a seeded
 * ramp image, uploads it, runs ResampleKernel into a texture of the target size and downloads RGBA
 * floats. The fixture's resample helper does that upload, process and download in one call. The
 * tests compare its output pixel by pixel with host functions fed test::mapped coordinates,
 * compare one-lane and sixteen-lane runs, check that equal sizes are still filtered, and check the
 * box mode's alpha. The last test needs no queue and checks that mode numbers outside 0 to 3
 * throw.
 */
#include "gpu/filters/ResampleKernel.h"

#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

// Returns width x height pixels of four floats, row-major. The fixed seed 7 means two calls with
// the same size give the same pixels, so a reference can be rebuilt from the same call. Channel 0
// rises 1/8 per column plus up to ±0.05 noise, channel 1 rises 1/4 per row, channel 2 steps
// through -2..2, and alpha is 0.5 ± 0.05. For example, at (3, 2) channel 1 is 0.5 and channel 2 is
// (21 + 6) % 5 - 2 = 0.
HostImage ramp_image(int width, int height) {
    // Smooth in x and y with a few unlike channels; alpha varies too.
    HostImage image{width, height, std::vector<float>(static_cast<std::size_t>(width * height * 4))};
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = &image.pixels[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = static_cast<float>(x) / 8.0f + noise(engine);
            p[1] = static_cast<float>(y) / 4.0f;
            p[2] = static_cast<float>((x * 7 + y * 3) % 5) - 2.0f;
            p[3] = 0.5f + noise(engine);
        }
    return image;
}

class ResampleKernelTest : public GpuTest {
protected:
    // The result is read as width * height * 4 floats indexed (y * width + x) * 4 + channel. Every
    // caller here passes false and an empty string for the last two constructor arguments.
    std::vector<float> resample(const HostImage& source, int mode, int width, int height) {
        const auto input = upload(queue(), static_cast<std::size_t>(source.width), static_cast<std::size_t>(source.height),
                                  source.pixels);
        const auto output = TextureHolder::Make(queue(), desc_2d(static_cast<std::size_t>(width), static_cast<std::size_t>(height)));
        ResampleKernel(queue(), input, output, mode, false, "").process();
        return download(output);
    }
};

// Four modes over six size pairs: shrinking, enlarging, equal size, a single output pixel, and two
// 37-wide targets.
TEST_F(ResampleKernelTest, EveryModeMatchesItsHostFunction) {
    struct mode_case {
        const char* name;
        int mode;
        // Takes the source image and a source-space coordinate pair and returns the expected RGBA.
        std::function<test::rgba(const HostImage&, float, float)> host;
        float tolerance;
    };
    // The smooth mode filters in the sampler, whose weights may be of lower precision.
    const mode_case modes[] = {
        {"bilinear", 0, test::bilinear, 1e-4f},
        {"bicubic", 1, test::bicubic, 1e-4f},
        {"smooth bicubic", 2, test::smooth_bicubic, 2e-3f},
        {"box average", 3, test::box_average, 1e-4f},
    };
    struct size_case {
        int sw, sh, dw, dh;
    };
    // Rows of 37 end in part of a work item of sixteen lanes (the kernels are lane-wise).
    const size_case sizes[] = {{12, 9, 5, 4}, {5, 4, 11, 7}, {6, 5, 6, 5}, {6, 5, 1, 1}, {23, 9, 37, 5}, {80, 11, 37, 5}};
    for (const auto& m : modes) {
        for (const auto& s : sizes) {
            // The trace names the mode and both sizes, so a failing assertion points at one case
            // out of 24.
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(s.sw) + "x" + std::to_string(s.sh) + " to " +
                         std::to_string(s.dw) + "x" + std::to_string(s.dh));
            const HostImage image = ramp_image(s.sw, s.sh);
            const auto out = resample(image, m.mode, s.dw, s.dh);
            for (int y = 0; y < s.dh; ++y)
                for (int x = 0; x < s.dw; ++x) {
                    // Both axes use the same destination-to-source mapping, with the destination
                    // and source extents for that axis.
                    const auto expected = m.host(image, test::mapped(x, s.dw, s.sw), test::mapped(y, s.dh, s.sh));
                    // ASSERT rather than EXPECT stops a broken case at its first wrong channel
                    // instead of reporting every pixel.
                    for (int k = 0; k < 4; ++k)
                        ASSERT_NEAR(out[static_cast<std::size_t>((y * s.dw + x) * 4 + k)], expected[static_cast<std::size_t>(k)],
                                    m.tolerance)
                            << x << "," << y << " channel " << k;
                }
        }
    }
}

// run_in_both_storages runs the kernel, built with the flag true, into zero-filled 37 x 5 targets
// and reports the largest difference between the two results.
TEST_F(ResampleKernelTest, SixteenLanesGiveTheOneLanePixels) {
    struct lane_case {
        int mode, sw, sh;
    };
    // Up and down to 37 x 5, every mode.
    const lane_case cases[] = {{0, 23, 9}, {0, 80, 11}, {1, 23, 9}, {1, 80, 11},
                               {2, 23, 9}, {2, 80, 11}, {3, 23, 9}, {3, 80, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from " + std::to_string(c.sw) + "x" + std::to_string(c.sh));
        const HostImage image = ramp_image(c.sw, c.sh);
        const auto results = test::run_in_both_storages(
            queue(), 37, 5, std::vector<float>(37 * 5 * 4, 0.0f),
            [&](const void* q, const auto&, const auto& destination) {
                const auto source = upload(q, static_cast<std::size_t>(c.sw), static_cast<std::size_t>(c.sh), image.pixels);
                return std::make_shared<ResampleKernel>(q, source, destination, c.mode, true, "");
            });
        // The compiler may fuse the lerps' products otherwise in either form: a few units in the
        // last place of values up to 10.
        EXPECT_LE(results.max_difference(), 1e-5f);
    }
}

// With equal sizes, pixel (2, 2) mixes texels (1..2, 1..2) with per-axis weights 0.1 and 0.9:
// 0.1*0.1 = 0.01 for a, 0.1*0.9 = 0.09 for b and c, and 0.9*0.9 = 0.81 for d, which sum to 1.
TEST_F(ResampleKernelTest, EqualSizesAreNotACopy) {
    const HostImage image = ramp_image(4, 3);
    const auto out = resample(image, 0, 4, 3);
    // Each texel takes a tenth of its left and upper neighbours; the first keeps its value.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[static_cast<std::size_t>(k)], image.at(0, 0)[static_cast<std::size_t>(k)], 1e-6f);
    const auto a = image.at(1, 1), b = image.at(2, 1), c = image.at(1, 2), d = image.at(2, 2);
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Output index (2 * 4 + 2) * 4 is row 2, column 2 of the 4-wide output.
        EXPECT_NEAR(out[static_cast<std::size_t>((2 * 4 + 2) * 4 + k)], 0.01f * a[i] + 0.09f * b[i] + 0.09f * c[i] + 0.81f * d[i], 1e-5f);
    }
}

// Source alpha is near 0.5, yet every one of the nine output alphas must be exactly 1. Starting at
// 3 and stepping by 4 visits only alpha channels.
TEST_F(ResampleKernelTest, BoxAverageWritesOpaqueAlpha) {
    const auto out = resample(ramp_image(5, 5), 3, 3, 3);
    for (std::size_t i = 3; i < out.size(); i += 4) EXPECT_EQ(out[i], 1.0f);
}

// A plain TEST with no GPU fixture, so no queue exists. The constructor gets null handles and must
// throw on the mode alone.
TEST(ResampleKernelMode, UnknownModesAreErrors) {
    for (const int mode : {-1, 4, 99}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(ResampleKernel::kernel_name(mode), std::invalid_argument);
        // Refused before anything touches a queue.
        EXPECT_THROW(ResampleKernel(nullptr, nullptr, nullptr, mode, false, ""), std::invalid_argument);
    }
    // Mode 2 is the smooth bicubic entry in the mode table above.
    EXPECT_EQ(ResampleKernel::kernel_name(2), "kernel_smooth_bicubic");
}

} // namespace
} // namespace korvell
