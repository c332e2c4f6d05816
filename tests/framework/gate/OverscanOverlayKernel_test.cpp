/*
 * Checks the overscan overlay kernel on the GPU against a host model that repeats its float steps.
 * In that model the overlay is centred on the frame with an offset truncated toward zero, and the
 * picture under it is read at each pixel's top-left corner. Rows above or below a short overlay
 * read the picture shifted by whole overlay heights. Each test uploads host images, runs the
 * kernel into a texture pre-filled with 7.0 and downloads the result. It then compares that result
 * pixel by pixel with the model, or exactly with a second run for the in-place case.
 */
#include "framework/gate/OverscanOverlayKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::rgba;
using test::upload;
using Options = OverscanOverlayKernel::Options;

/// blend(base, overlay, Normal, opacity) of the kernel source: the overlay's colour with alpha
/// `opacity` composited over the base, then mixed with the base by the clamped opacity.
rgba host_blend_normal(const rgba& base, const rgba& overlay, float opacity) {
    // The opacity acts as the overlay's alpha. A non-positive combined alpha divides by alpha + 1
    // instead, so opacity 0 over a base of alpha 0 divides by 1, not 0.
    const float a = opacity;
    const float alpha = a + base[3] * (1.0f - a);
    const float divisor = alpha <= 0.0f ? alpha + 1.0f : alpha;
    const float w = std::clamp(opacity, 0.0f, 1.0f);
    rgba out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const float c = std::clamp((overlay[k] * a + base[k] * base[3] * (1.0f - a)) / divisor, 0.0f, 1.0f);
        // The composite is then mixed back toward the base by the opacity clamped to [0, 1], so at
        // 0.5 each channel lands halfway between the base and the composite.
        out[k] = base[k] + (c - base[k]) * w;
    }
    out[3] = std::clamp(alpha, 0.0f, 1.0f);
    return out;
}

/// The kernel's formula for a width x height destination, in the same float steps.
rgba host_overlay(const HostImage& source, const HostImage& overlay, const Options& o, int width, int height, int x,
                  int y) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float ow = static_cast<float>(overlay.width), oh = static_cast<float>(overlay.height);
    // Casting to int truncates toward zero. A 17-wide overlay on 16 columns gets offset 0, not -1,
    // and a 20 x 30 overlay on 16 x 24 gets (-2, -3).
    const int offset_x = static_cast<int>((w - ow) * 0.5f), offset_y = static_cast<int>((h - oh) * 0.5f);
    float cx = static_cast<float>(x - offset_x), cy = static_cast<float>(y - offset_y);
    const float gx = static_cast<float>(x), gy = static_cast<float>(y);
    // Where cy is in range but cx is outside the overlay's columns, the base stays opaque black,
    // which gives the narrower case its black sides.
    rgba base{0.0f, 0.0f, 0.0f, 1.0f};
    if (cx >= 0.0f && cx < ow && cy >= 0.0f && cy < oh) {
        base = source.linear(gx / w, gy / h);
    } else if (cy < 0.0f) {
        // Above the overlay, the picture is read k overlay heights lower, with k the smallest
        // count that reaches the overlay's rows. With oh 800 and cy -140, k is 1 and row 0 reads
        // picture row 800. With oh 4 and cy -10, k is 3.
        const float k = std::ceil(-cy / oh);
        base = source.linear(gx / w, (gy + oh * k) / h);
        // The overlay coordinate moves by one height only, whatever k is.
        cy += oh;
    } else if (cy >= oh) {
        // Below the overlay, floor(cy / oh) heights are subtracted. Row 940 of the 1080-row test
        // has cy 800 with oh 800, so k is 1 and it reads picture row 140.
        const float k = std::floor(cy / oh);
        base = source.linear(gx / w, (gy - oh * k) / h);
        cy -= oh;
    }
    // A flip reads at ow - cx instead of cx, so destination column 0 samples at the overlay's far
    // edge.
    const rgba ov = overlay.linear((o.is_h_flipped ? ow - cx : cx) / ow, (o.is_v_flipped ? oh - cy : cy) / oh);
    // The overlay is first mixed over the base by its own alpha, and that result is then blended
    // by the opacity.
    return host_blend_normal(base, test::mix(base, ov, ov[3]), o.opacity);
}

class OverscanOverlayKernelTest : public GpuTest {
protected:
    // Pre-filling with 7.0 means a pixel the kernel leaves unwritten keeps that value and fails
    // the comparison.
    std::vector<float> overlay(const HostImage& source, const HostImage& over, const Options& options) {
        const auto output = test::filled_texture(queue(), source.width, source.height, 7.0f);
        OverscanOverlayKernel(queue(), upload(queue(), source), output, upload(queue(), over), options, false, "").process();
        return download(output);
    }
};

TEST_F(OverscanOverlayKernelTest, MatchesTheHostModel) {
    struct overlay_case {
        const char* name;
        int overlay_width, overlay_height;
        Options options;
    };
    // On a 16 x 24 frame.
    const overlay_case cases[] = {
        {"same size", 16, 24, {1.0f, false, false}},
        {"mirrored left to right", 16, 24, {1.0f, true, false}},
        {"mirrored top to bottom", 16, 24, {1.0f, false, true}},
        {"half opacity", 16, 24, {0.5f, false, false}},
        {"shorter: the strip continues above and below", 16, 10, {1.0f, false, false}},
        {"much shorter: several overlay heights away", 16, 4, {0.8f, false, true}},
        {"narrower: black beside it", 10, 24, {1.0f, true, false}},
        {"larger: a negative offset", 20, 30, {1.0f, false, false}},
        {"one wider: the half-pixel offset truncates toward zero", 17, 23, {1.0f, false, false}},
    };
    const HostImage source = test::random_host_image(16, 24, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostImage over = test::random_host_image(c.overlay_width, c.overlay_height, 2);
        // A varied alpha, so both the picture and the overlay show.
        for (std::size_t i = 3; i < over.pixels.size(); i += 4) over.pixels[i] = over.pixels[i] * over.pixels[i];
        const auto out = overlay(source, over, c.options);
        // The 1e-4 tolerance absorbs GPU rounding against the host model's float steps.
        test::expect_pixels(out, 16, 24, 1e-4f, [&](int x, int y) -> std::optional<rgba> {
            return host_overlay(source, over, c.options, 16, 24, x, y);
        });
    }
}

TEST_F(OverscanOverlayKernelTest, AFrameOfEightHundredRowsContinuesTheStripAboveAndBelow) {
    // Red carries the picture's row, green the overlay's, each read at the pixel's top-left
    // corner (the mean of a row and the one above it); the overlay is half transparent.
    constexpr int width = 1920, height = 1080, overlay_height = 800;
    // Only red and alpha of the picture, and green and alpha of the overlay, are set; every other
    // channel stays zero. The divisors keep 1080 and 800 rows below 1.
    HostImage source{width, height, std::vector<float>(static_cast<std::size_t>(width * height * 4))};
    HostImage over{width, overlay_height, std::vector<float>(static_cast<std::size_t>(width * overlay_height * 4))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = &source.pixels[static_cast<std::size_t>(y * width + x) * 4];
            p[0] = static_cast<float>(y) / 2048.0f;
            p[3] = 1.0f;
            if (y < overlay_height) {
                float* q = &over.pixels[static_cast<std::size_t>(y * width + x) * 4];
                q[1] = static_cast<float>(y) / 1024.0f;
                q[3] = 0.5f;
            }
        }
    // At opacity 1 the blend returns the alpha-mixed colour with alpha 1. The overlay's alpha of
    // 0.5 halves both channels, so row 0 gives red 799.5 / 4096 and green 659.5 / 2048, which the
    // checks undo by multiplying by 4096 and 2048.
    const auto out = overlay(source, over, {1.0f, false, false});
    struct row_case {
        int row;
        float picture_row, overlay_row;
    };
    // Offset (0, 140): rows 0 to 139 show picture rows 800 to 939 under overlay rows 660 to 799,
    // rows 940 to 1079 picture rows 140 to 279 under overlay rows 0 to 139.
    const row_case rows[] = {{0, 799.5f, 659.5f},    {139, 938.5f, 798.5f}, {140, 139.5f, 0.0f},
                             {939, 938.5f, 798.5f}, {940, 139.5f, 0.0f},   {1079, 278.5f, 138.5f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Rows are uniform across x, so both edge columns and one inner column suffice.
        for (const int x : {0, 1000, 1919}) {
            const rgba p = test::pixel(out, width, x, r.row);
            EXPECT_NEAR(p[0] * 4096.0f, r.picture_row, 0.01f) << "picture row, column " << x;
            EXPECT_NEAR(p[1] * 2048.0f, r.overlay_row, 0.01f) << "overlay row, column " << x;
            EXPECT_NEAR(p[3], 1.0f, 1e-6f);
        }
    }
}

// The same kernel object runs twice. After set_overlay, the 12 x 10 overlay must sit centred at
// (2, 7), with nothing of the first overlay left.
TEST_F(OverscanOverlayKernelTest, ANewOverlayReplacesTheOldOneAndIsCentredAgain) {
    const HostImage source = test::random_host_image(16, 24, 3);
    const HostImage first = test::random_host_image(16, 24, 4), second = test::random_host_image(12, 10, 5);
    const auto output = test::filled_texture(queue(), 16, 24, 7.0f);
    OverscanOverlayKernel kernel(queue(), upload(queue(), source), output, upload(queue(), first), {1.0f, false, false},
                                 false, "");
    kernel.process();
    kernel.set_overlay(upload(queue(), second));
    kernel.process();
    test::expect_pixels(download(output), 16, 24, 1e-4f, [&](int x, int y) -> std::optional<rgba> {
        return host_overlay(source, second, {1.0f, false, false}, 16, 24, x, y);
    });
}

// With 10 overlay rows on 24, pixels above and below read picture rows other than their own. Even
// so, the in-place result must equal the separate one float for float.
TEST_F(OverscanOverlayKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::random_host_image(16, 24, 6), over = test::random_host_image(16, 10, 7);
    const auto separate = overlay(source, over, {0.7f, true, false});
    const auto texture = upload(queue(), source);
    OverscanOverlayKernel(queue(), texture, texture, upload(queue(), over), {0.7f, true, false}, false, "").process();
    EXPECT_EQ(download(texture), separate);
}

TEST_F(OverscanOverlayKernelTest, NeedsAnOverlayASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 2, 2, 0.5f), other = test::filled_texture(queue(), 2, 2, 0.5f);
    // Each of the overlay, source and destination is null in turn. The runtime_error may come from
    // the constructor or from process, since both sit inside the checked expression.
    EXPECT_THROW(OverscanOverlayKernel(queue(), texture, other, nullptr, {}, false, "").process(), std::runtime_error);
    EXPECT_THROW(OverscanOverlayKernel(queue(), nullptr, other, texture, {}, false, "").process(), std::runtime_error);
    EXPECT_THROW(OverscanOverlayKernel(queue(), texture, nullptr, other, {}, false, "").process(), std::runtime_error);
}

} // namespace
} // namespace korvell
