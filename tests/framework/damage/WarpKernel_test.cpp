/*
 * Tests WarpKernel, a GPU kernel that resamples a source texture through a 3 x 3 projective matrix
 * into a destination texture. host_warp repeats the kernel's arithmetic on the host. expect_pixels
 * compares each downloaded pixel against it and skips the pixels for which it returns nothing. The
 * fixture's warp helper fills the destination with 7 before the kernel runs, so expect_overwritten
 * can show that every pixel was written. The remaining tests pin edge rules: coordinates equal to
 * the width or height fall outside, a zero denominator gives black, in-place runs match separate
 * ones, missing textures throw, and the kernel's argument list is fixed.
 */
#include "framework/damage/WarpKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::rgba;
using test::upload;

// The colour expected for positions that fall outside the source or that do not compute to a
// finite number.
constexpr rgba opaque_black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr WarpMatrix identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

/// The warp formula in the same float steps: the nine values read as row + 3 x column, y upward.
/// Nothing for a position within a rounding error of a pixel boundary.
std::optional<rgba> host_warp(const HostImage& source, const WarpMatrix& m, int width, int height, int x, int y) {
    // wx runs 0 to 1 left to right, and wy is flipped so that row 0 is at the top (wy = 1). For x
    // = 0, y = 0 in a 16 x 8 image, wx = 0 and wy = 1.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float wx = static_cast<float>(x) / w, wy = 1.0f - static_cast<float>(y) / h;
    // A zero denominator makes px and py infinite or not a number; the isfinite check then gives
    // black.
    const float den = m[2] * wx + m[5] * wy + m[8];
    const float u = (m[0] * wx + m[3] * wy + m[6]) / den;
    const float v = 1.0f - (m[1] * wx + m[4] * wy + m[7]) / den;
    const float px = u * w, py = v * h;
    if (!std::isfinite(px) || !std::isfinite(py)) return opaque_black;
    // The GPU and the host may round differently, so a point within 1e-3 of a pixel edge could
    // land in either neighbouring pixel; such pixels are left out of the comparison.
    const auto on_boundary = [](float p) { return std::fabs(p - std::round(p)) < 1e-3f; };
    if (on_boundary(px) || on_boundary(py)) return std::nullopt;
    if (px < 0.0f || px >= w || py < 0.0f || py >= h) return opaque_black;
    // Truncation picks the source pixel that contains the point; the range check above keeps px
    // and py non-negative here.
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    if (source.width == width && source.height == height) return source.at(ix, iy);
    // With a source of another size, the destination pixel index is mapped onto the source size
    // and sampled bilinearly.
    return test::bilinear(source, test::mapped(ix, width, source.width), test::mapped(iy, height, source.height));
}

class WarpKernelTest : public GpuTest {
protected:
    // Filling with 7 before the kernel runs makes any pixel the kernel leaves untouched visible in
    // the downloaded result.
    std::vector<float> warp(const HostImage& source, const WarpMatrix& m, int width, int height) {
        const auto output = test::filled_texture(queue(), width, height, 7.0f);
        WarpKernel(queue(), m, upload(queue(), source), output, false, "").process();
        return download(output);
    }
};

// The identity sends every pixel to whole-number coordinates, which host_warp would skip as
// boundaries, so the whole buffer is compared directly instead.
TEST_F(WarpKernelTest, TheIdentityMapsEveryPixelOntoItself) {
    const HostImage source = test::random_host_image(16, 8, 1);
    EXPECT_EQ(warp(source, identity, 16, 8), source.pixels);
}

TEST_F(WarpKernelTest, MatchesTheHostModel) {
    struct warp_case {
        const char* name;
        int source_width, source_height, width, height;
        WarpMatrix matrix;
    };
    std::mt19937 engine(3);
    std::normal_distribution<float> offset(-0.2f, 0.2f);
    WarpCorners random_corners;
    for (float& v : random_corners) v = offset(engine);
    const warp_case cases[] = {
        {"corners in by a tenth", 24, 16, 24, 16, make_warp_matrix({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, true)},
        {"corners out by a fifth", 24, 16, 24, 16, make_warp_matrix({-0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f}, true)},
        {"random corners", 24, 16, 24, 16, make_warp_matrix(random_corners, true)},
        {"a source of another size", 40, 10, 24, 16, make_warp_matrix(random_corners, true)},
        {"an asymmetric matrix read transposed", 24, 16, 24, 16, {0.9f, 0.05f, 0.1f, -0.1f, 1.1f, 0.2f, 0.05f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage source = test::random_host_image(c.source_width, c.source_height, 4);
        const auto out = warp(source, c.matrix, c.width, c.height);
        const int compared = test::expect_pixels(out, c.width, c.height, 1e-5f, [&](int x, int y) {
            return host_warp(source, c.matrix, c.width, c.height, x, y);
        });
        // At least nine tenths of the pixels must lie clear of pixel edges, so the comparison
        // covers most of the image.
        EXPECT_GT(compared, c.width * c.height * 9 / 10);
        test::expect_overwritten(out, 7.0f);
    }
}

TEST_F(WarpKernelTest, CornersMovedOutLeaveTheTopRightPixelBlack) {
    const HostImage source = test::random_host_image(24, 16, 5);
    const auto out = warp(source, make_warp_matrix({-0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f}, true), 24, 16);
    // Pixel (23, 0) is the top-right corner; with the corners pushed out it maps beyond the source
    // and must be opaque black.
    EXPECT_EQ(test::pixel(out, 24, 23, 0), opaque_black);
}

TEST_F(WarpKernelTest, APositionEqualToTheWidthOrTheHeightIsOutside) {
    const HostImage source = test::random_host_image(16, 8, 6);
    // Read as row + 3 x column: u = 2 x, v = 1 - y.
    const auto wide = warp(source, {2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 16, 8);
    for (int y = 0; y < 8; ++y) {
        // Column 7 maps to px = 14, still inside; column 8 maps to px = 16, which equals the width
        // and must be black.
        EXPECT_EQ(test::pixel(wide, 16, 7, y), source.at(14, y)) << y;
        EXPECT_EQ(test::pixel(wide, 16, 8, y), opaque_black) << y;
    }
    // u = x, v = 2 y (y downward): row 4 reaches the height.
    const auto tall = warp(source, {1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, -1.0f, 1.0f}, 16, 8);
    for (int x = 0; x < 16; ++x) {
        // Row 3 maps to py = 6; row 4 maps to py = 8, which equals the height and must be black.
        EXPECT_EQ(test::pixel(tall, 16, x, 3), source.at(x, 6)) << x;
        EXPECT_EQ(test::pixel(tall, 16, x, 4), opaque_black) << x;
    }
}

TEST_F(WarpKernelTest, AZeroDenominatorIsBlackNotAConversionOfNotANumber) {
    const HostImage source = test::random_host_image(16, 8, 7);
    // An all-zero matrix gives 0 / 0 for every pixel, and each result must be black rather than
    // whatever a conversion of not-a-number to an index would produce.
    const auto out = warp(source, {}, 16, 8);
    for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(test::pixel(out, 16, i % 16, i / 16), opaque_black) << i;
    // Degenerate corners give whatever the solver gives; the kernel still writes every pixel.
    const auto degenerate = warp(source, make_warp_matrix({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true), 16, 8);
    test::expect_overwritten(degenerate, 7.0f);
}

TEST_F(WarpKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::random_host_image(24, 16, 8);
    const WarpMatrix m = make_warp_matrix({0.05f, 0.1f, -0.1f, 0.0f, 0.02f, 0.1f, -0.05f, 0.0f}, true);
    const auto separate = warp(source, m, 24, 16);
    const auto texture = upload(queue(), source);
    // Source and destination are the same texture here, so the kernel must not read pixels it has
    // already overwritten.
    WarpKernel(queue(), m, texture, texture, false, "").process();
    EXPECT_EQ(download(texture), separate);
}

TEST_F(WarpKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 2, 2, 0.5f);
    // Running the kernel with either texture missing must throw std::runtime_error.
    EXPECT_THROW(WarpKernel(queue(), identity, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(WarpKernel(queue(), identity, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(WarpKernelTest, TheCardLandsWhereTheHostWarpPutsItAndIsWrittenBeforeAndAfter) {
    constexpr int width = 480, height = 270;
    const HostImage card{width, height, test::test_card(width, height)};
    const WarpMatrix m = make_warp_matrix({0.15f, 0.05f, 0.0f, 0.1f, -0.1f, 0.0f, 0.05f, 0.1f}, true);
    const auto out = warp(card, m, width, height);
    // Writes the card before and after warping as pictures for visual inspection; the numeric
    // check follows.
    test::write_before_after(KORVELL_PICTURES_DIR, "warp", width, height, card.pixels, out);
    const int compared = test::expect_pixels(out, width, height, 1e-5f, [&](int x, int y) {
        return host_warp(card, m, width, height, x, y);
    });
    EXPECT_GT(compared, width * height * 9 / 10);
}

class WarpKernelSource : public test::DeviceProgramTest<WarpKernelSource> {
public:
    static constexpr const char* test_kernels = "";
};

// Pins the kernel's parameter list: a read-only source image, a write-only destination image and
// the matrix as a global float array.
TEST_F(WarpKernelSource, Arguments) {
    expect_arguments("kernel_warp", {{"read_only image2d_t", "source"},
                                     {"write_only image2d_t", "destination"},
                                     {"global float*", "warp_array"}});
}

} // namespace
} // namespace korvell
