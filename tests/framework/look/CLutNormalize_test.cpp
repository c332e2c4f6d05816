/*
 * Tests FilmNormalizeKernel, which re-encodes each colour component from one transfer curve to
 * another, Rec.709 to sRGB or back depending on a direction flag. The host curves here model both
 * directions. The tests check fixed values, a ramp that runs outside 0..1, and in-place runs
 * against a separate destination. Alpha passes through unchanged.
 */
#include "framework/look/CLutNormalize.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/ProfileKernelFixture.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace korvell {
namespace {

using test::rgba;

// Decodes Rec.709: the linear toe applies below 0.081, which is 4.5 × 0.018, so both pieces meet;
// the power curve applies above. Negative inputs take the toe and stay negative.
float rec709_to_linear(float x) { return x < 0.081f ? x / 4.5f : std::pow((x + 0.099f) / 1.099f, 1.0f / 0.45f); }
// Encodes Rec.709 with the toe below 0.018; the matching toe threshold keeps the curve continuous,
// so it and rec709_to_linear invert each other.
float linear_to_rec709(float x) { return x < 0.018f ? 4.5f * x : 1.099f * std::pow(x, 0.45f) - 0.099f; }

/// The kernel's two re-encodings of one component.
float normalized(float v, bool direction) {
    // false decodes Rec.709 and encodes sRGB; true encodes Rec.709 and decodes sRGB. For example,
    // false maps 0.5 to about 0.5465.
    return direction ? test::srgb_to_linear(linear_to_rec709(v)) : test::linear_to_srgb(rec709_to_linear(v));
}

class FilmNormalizeKernelTest : public test::GpuTest {
protected:
    std::vector<float> run(const std::vector<float>& pixels, bool direction) const {
        // The frame is always 4 rows of RGBA, so each row holds size/16 pixels. The output is
        // pre-filled with 7.0, so any pixel the kernel skips shows up.
        const std::size_t width = pixels.size() / 16;
        const auto output = test::filled_texture(queue(), static_cast<int>(width), 4, 7.0f);
        FilmNormalizeKernel kernel(queue(), nullptr, nullptr, direction, false, "");
        kernel.process_textures(test::upload(queue(), width, 4, pixels), output);
        return test::download(output);
    }
};

// 16 pixels at width 4 repeat the four points every pixel, so the first row holds black, white,
// mid and quarter grey in that order. Black and white are checked again with tighter tolerances,
// and alpha 0.5 must pass unchanged.
TEST_F(FilmNormalizeKernelTest, Rec709ToSrgbAtBlackWhiteMidAndQuarterGrey) {
    struct point {
        float in, out;
    };
    const point points[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5465f}, {0.25f, 0.3097f}};
    std::vector<float> pixels;
    for (int i = 0; i < 16; ++i) {
        const float v = points[i % 4].in;
        pixels.insert(pixels.end(), {v, v, v, 0.5f});
    }
    const auto out = run(pixels, false);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(points[i].in);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[static_cast<std::size_t>(i * 4 + k)], points[i].out, 1e-4f);
        EXPECT_EQ(out[static_cast<std::size_t>(i * 4 + 3)], 0.5f);
    }
    EXPECT_NEAR(out[0], 0.0f, 1e-7f);
    EXPECT_NEAR(out[4], 1.0f, 1e-6f);
}

TEST_F(FilmNormalizeKernelTest, BothDirectionsMatchTheHostCurves) {
    // Out-of-range values too: both curves have linear toes below 0 and powers above 1.
    const auto pixels = test::profile_ramp(-0.2f, 1.3f);
    for (const bool direction : {false, true}) {
        SCOPED_TRACE(direction ? "true" : "false");
        test::expect_pixels(run(pixels, direction), 64, 4, 2e-5f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            return rgba{normalized(in[0], direction), normalized(in[1], direction), normalized(in[2], direction), in[3]};
        });
    }
}

/// Every pixel reads only itself: in place on one buffer texture the kernel gives what it gives
/// into another texture (the film processor runs it so); images are never run in place.
TEST_F(FilmNormalizeKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const auto pixels = test::profile_ramp(-0.2f, 1.3f);
    for (const bool direction : {false, true}) {
        SCOPED_TRACE(direction);
        const auto want = run(pixels, direction);
        FilmNormalizeKernel kernel(queue(), nullptr, nullptr, direction, false, "");
        const auto one = test::upload(queue(), 64, 4, pixels);
        // The result is checked only when process_in_place reports that the in-place run took
        // place.
        if (test::process_in_place(kernel, one)) {
            EXPECT_EQ(test::download(one), want);
        }
    }
}

} // namespace
} // namespace korvell
