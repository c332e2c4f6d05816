/*
 * Tests ClippingColorsKernel, which paints pixels blue when their Rec.601 luma is below the low
 * threshold and red when it is above the high one. Other pixels keep their colour, and alpha is
 * kept throughout, as the edge test's expected values show. The tests check the default thresholds
 * of 0 and 1, set_thresholds, a low threshold above the high one, pixels at the exact thresholds,
 * in-place runs and a missing destination.
 */
#include "framework/look/ClippingColorsKernel.h"

#include "tests/framework/look/HostMonitors.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using ClippingColorsKernelTest = test::GpuTest;

TEST_F(ClippingColorsKernelTest, ThresholdsPaintLowBlueAndHighRed) {
    struct threshold_case {
        const char* name;
        bool construct_default;
        float low, high;
    };
    // A freshly built kernel reports thresholds 0 and 1. The last case puts low above high, so a
    // luma below low that is also above high must come out blue.
    const threshold_case cases[] = {{"fresh kernel", true, 0.0f, 1.0f},
                                    {"chain's 5/255 and 250/255", false, 5.0f / 255.0f, 250.0f / 255.0f},
                                    {"narrow band", false, 0.4f, 0.6f},
                                    {"low above high: blue wins", false, 0.7f, 0.3f}};
    // Greys from -0.1 to 1.1 along x (the Rec.601 weights add up to 1), tinted by row, alpha varying.
    std::vector<float> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            // Luma runs from -0.1 to 1.1 across x, so every case has pixels beyond both
            // thresholds. Alpha runs from 0.3 to 0.93, so it can be checked per pixel.
            const float v = -0.1f + 1.2f * static_cast<float>(x) / 63.0f, tint = 0.02f * static_cast<float>(y);
            pixels.insert(pixels.end(), {v + tint, v, v - tint, 0.3f + 0.01f * static_cast<float>(x)});
        }
    test::frame f(queue(), 64, 4, pixels);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClippingColorsKernel kernel(queue(), f.source, f.destination, true, "");
        if (!c.construct_default) kernel.set_thresholds(c.low, c.high);
        EXPECT_EQ(kernel.get_thresholds().low, c.low);
        EXPECT_EQ(kernel.get_thresholds().high, c.high);
        int blue = 0, red = 0;
        const auto out = test::run(kernel);
        test::expect_frame(out, f, 0.0f, [&](std::size_t i) -> std::optional<test::rgba> {
            const test::rgba in = f.at(i);
            // The device may round a luma on a threshold to either side.
            const float luma = test::lum3(in[0], in[1], in[2]);
            // Pixels within 1e-5 of a threshold may round either way on the device, so they are
            // skipped rather than compared.
            if (std::fabs(luma - c.low) < 1e-5f || std::fabs(luma - c.high) < 1e-5f) return std::nullopt;
            const auto expected = test::clipping_color(in, c.low, c.high);
            // The counts confirm that every case actually produces both pure blue and pure red
            // pixels.
            blue += expected[2] == 1.0f && expected[0] == 0.0f && expected[1] == 0.0f;
            red += expected[0] == 1.0f && expected[1] == 0.0f && expected[2] == 0.0f;
            return expected;
        });
        EXPECT_GT(blue, 0);
        EXPECT_GT(red, 0);
    }
}

TEST_F(ClippingColorsKernelTest, EdgeLuminancesAndAlpha) {
    // Greys: the Rec.601 weights add up to 1.
    const std::vector<float> pixels = {0.0196f, 0.0196f, 0.0196f, 0.3f, 0.5f, 0.5f, 0.5f, 0.6f,
                                       0.9805f, 0.9805f, 0.9805f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f};
    test::frame f(queue(), 4, 1, pixels);
    // The thresholds are 5/255 ≈ 0.019608 and 250/255 ≈ 0.980392. Grey 0.0196 falls just below the
    // low one and turns blue, 0.5 is kept, 0.9805 falls just above the high one and turns red, and
    // black with alpha 0 turns blue with alpha 0.
    ClippingColorsKernel kernel(queue(), {5.0f / 255.0f, 250.0f / 255.0f}, f.source, f.destination, true, "");
    const auto out = test::run(kernel);
    const std::vector<float> expected = {0, 0, 1, 0.3f, 0.5f, 0.5f, 0.5f, 0.6f, 1, 0, 0, 0.7f, 0, 0, 1, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST_F(ClippingColorsKernelTest, InPlaceAndMissingTextures) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.0f, 1.0f));
    ClippingColorsKernel kernel(queue(), {0.2f, 0.8f}, f.source, f.destination, true, "");
    const auto expected = test::run(kernel);
    const auto in_place = test::upload(queue(), 64, 4, f.pixels);
    // One texture serves as both source and destination and must give exactly the
    // separate-destination result.
    kernel.process_textures(in_place, in_place);
    EXPECT_EQ(test::download(in_place), expected);
    // Without a destination, process must throw std::runtime_error.
    ClippingColorsKernel without(queue(), f.source, nullptr, true, "");
    EXPECT_THROW(without.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
