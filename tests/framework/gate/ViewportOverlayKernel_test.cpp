/*
 * Checks ViewportOverlayKernel against a host model. Each test uploads an overlay, runs the kernel
 * at an offset into an output texture and compares every downloaded pixel with host_viewport. The
 * paste helper fills the source with random pixels and the output with 7.0, so neither a source
 * pixel that shows through nor an output pixel the kernel never wrote can match the model. Further
 * tests run the kernel in place over a NaN-filled texture and check that a missing overlay or
 * source throws.
 */
#include "framework/gate/ViewportOverlayKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::rgba;
using test::upload;

constexpr rgba opaque_red{1.0f, 0.0f, 0.0f, 1.0f};

/// The kernel's formula: the overlay over opaque black where it lies, opaque red elsewhere.
rgba host_viewport(const HostImage& overlay, float offset_x, float offset_y, int x, int y) {
    // Offsets are truncated toward zero before the subtraction, so 5.7 acts as 5 and -3.5 as -3;
    // with offset -3.5, pixel x 0 reads overlay column 3.
    const int cx = x - static_cast<int>(offset_x), cy = y - static_cast<int>(offset_y);
    if (cx < 0 || cy < 0 || cx >= overlay.width || cy >= overlay.height) return opaque_red;
    // Samples at the column's fraction of the overlay size, e.g. column 4 of an 8-wide overlay at
    // 0.5.
    const rgba ov = overlay.linear(static_cast<float>(cx) / static_cast<float>(overlay.width),
                                   static_cast<float>(cy) / static_cast<float>(overlay.height));
    // The overlay's alpha channel is the mix weight between opaque black and the overlay colour.
    return test::mix({0.0f, 0.0f, 0.0f, 1.0f}, ov, ov[3]);
}

class ViewportOverlayKernelTest : public GpuTest {
protected:
    // The 7.0 prefill lies outside every value the model can give, so any output pixel the kernel
    // leaves unwritten fails the comparison.
    std::vector<float> paste(const HostImage& over, float offset_x, float offset_y, int width, int height) {
        const auto source = upload(queue(), test::random_host_image(width, height, 9));
        const auto output = test::filled_texture(queue(), width, height, 7.0f);
        ViewportOverlayKernel(queue(), source, output, upload(queue(), over), math::float2{offset_x, offset_y}, false, "")
            .process();
        return download(output);
    }
};

// A 960-wide overlay at x offset 480 covers columns 480 to 1439. Columns 0, 479, 1440 and 1919 lie
// outside it, so they must be exactly opaque red on each sampled row.
TEST_F(ViewportOverlayKernelTest, AHalfWidthOverlayFillsTheMiddleAndBothSideQuartersAreRed) {
    constexpr int width = 1920, height = 1080;
    const HostImage over = test::random_host_image(960, 1080, 1);
    const auto out = paste(over, 480.0f, 0.0f, width, height);
    for (const int y : {0, 540, 1079}) {
        SCOPED_TRACE(y);
        for (const int x : {0, 479, 1440, 1919}) EXPECT_EQ(test::pixel(out, width, x, y), opaque_red) << x;
    }
    test::expect_pixels(out, width, height, 1e-4f,
                        [&](int x, int y) -> std::optional<rgba> { return host_viewport(over, 480.0f, 0.0f, x, y); });
}

TEST_F(ViewportOverlayKernelTest, MatchesTheHostModel) {
    struct viewport_case {
        const char* name;
        int overlay_width, overlay_height;
        float offset_x, offset_y;
    };
    // On a 20 x 12 frame.
    const viewport_case cases[] = {
        {"inside", 8, 6, 5.0f, 3.0f},
        {"fractional offsets truncate toward zero", 8, 6, 5.7f, 2.4f},
        {"partly above and left", 8, 6, -3.5f, -2.0f},
        {"larger than the frame", 30, 20, -5.0f, -4.0f},
        {"entirely outside", 8, 6, 25.0f, 0.0f},
    };
    // Each case draws its own overlay and is compared over the whole 20 x 12 frame. The
    // larger-than-frame case covers every pixel; the entirely-outside case covers none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage over = test::random_host_image(c.overlay_width, c.overlay_height, 2);
        const auto out = paste(over, c.offset_x, c.offset_y, 20, 12);
        test::expect_pixels(out, 20, 12, 1e-4f, [&](int x, int y) -> std::optional<rgba> {
            return host_viewport(over, c.offset_x, c.offset_y, x, y);
        });
    }
}

// Source and destination are one NaN-filled texture. Any source value that reached the result
// would turn it into NaN and fail the comparison, so the output must come from the overlay alone
// even in place.
TEST_F(ViewportOverlayKernelTest, TheSourceNeverShowsEvenInPlaceOrNotANumber) {
    const HostImage over = test::random_host_image(8, 6, 3);
    const auto texture = test::filled_texture(queue(), 20, 12, std::numeric_limits<float>::quiet_NaN());
    ViewportOverlayKernel(queue(), texture, texture, upload(queue(), over), math::float2{4.0f, 2.0f}, false, "").process();
    test::expect_pixels(download(texture), 20, 12, 1e-4f,
                        [&](int x, int y) -> std::optional<rgba> { return host_viewport(over, 4.0f, 2.0f, x, y); });
}

// A null overlay throws both with a separate destination and in place, and a null source throws as
// well.
TEST_F(ViewportOverlayKernelTest, NeedsAnOverlayASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 2, 2, 0.5f), other = test::filled_texture(queue(), 2, 2, 0.5f);
    EXPECT_THROW(ViewportOverlayKernel(queue(), texture, other, nullptr, {}, false, "").process(), std::runtime_error);
    EXPECT_THROW(ViewportOverlayKernel(queue(), texture, texture, nullptr, {}, false, "").process(), std::runtime_error);
    EXPECT_THROW(ViewportOverlayKernel(queue(), nullptr, other, texture, {}, false, "").process(), std::runtime_error);
}

} // namespace
} // namespace korvell
