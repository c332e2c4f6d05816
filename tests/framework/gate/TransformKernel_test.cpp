/*
 * Checks the transform kernel, which shifts, turns and scales a picture about the frame centre,
 * against a host model written in the same single-precision steps. The model maps each destination
 * pixel to a source position with an aspect correction. It returns opaque black where the
 * truncated position lies outside the source, and it declines to judge positions within 1e-3 of a
 * truncation boundary. Tests cover the identity, half scale, mixed options, zero and negative
 * scales, truncation at the first column, in-place use, agreement across lane counts, missing
 * textures, and a test card written out for viewing.
 */
#include "framework/gate/TransformKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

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
using Options = TransformKernel::Options;

// The colour expected outside the source and for a non-finite mapping.
constexpr rgba opaque_black{0.0f, 0.0f, 0.0f, 1.0f};

/// The kernel's formula in the same single-precision steps for a width x height destination;
/// nothing for a position within a rounding error of where truncation changes sides.
std::optional<rgba> host_transform(const HostImage& source, const Options& o, int width, int height, int x, int y) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // A non-positive scale becomes the inverse 100000, which throws every sample far outside the
    // source, so the picture vanishes.
    const float ix = o.scale_x <= 0.0f ? 100000.0f : 1.0f / o.scale_x;
    const float iy = o.scale_y <= 0.0f ? 100000.0f : 1.0f / o.scale_y;
    // Both scales 0 make aspect 0 / 0, which is NaN; scale_x 0 alone makes aspect 0, so v divides
    // by zero. Either way the finiteness check below returns black.
    const float aspect = (w * o.scale_x) / (h * o.scale_y);
    // Dividing by w - 1 puts column 0 at u = -0.5 and the last column at 0.5, before the shift
    // o.x.
    const float u = static_cast<float>(x) / (w - 1.0f) + o.x - 0.5f;
    // v is divided by aspect before the rotation and pv multiplied by it after, so a turn keeps
    // the picture's proportions.
    const float v = (static_cast<float>(y) / (h - 1.0f) + o.y - 0.5f) / aspect;
    const float c = std::cos(o.angle), s = std::sin(o.angle);
    // With no transform, pu is u + 0.5, so column x samples at x / (w - 1).
    const float pu = ix * c * u + ix * s * v + 0.5f;
    const float pv = (-iy * s * u + iy * c * v) * aspect + 0.5f;
    if (!std::isfinite(pu) || !std::isfinite(pv)) return opaque_black;
    const float px = pu * w, py = pv * h;
    // The kernel's rounding may put a position this close to -1 or the size on either side, so
    // such pixels are left unjudged.
    const auto near = [](float p, float edge) { return std::fabs(p - edge) < 1e-3f; };
    if (near(px, -1.0f) || near(px, w) || near(py, -1.0f) || near(py, h)) return std::nullopt;
    // Truncated toward zero, the pixel lies in [0, w) exactly for px in (-1, w).
    if (std::trunc(px) < 0.0f || std::trunc(px) >= w || std::trunc(py) < 0.0f || std::trunc(py) >= h) return opaque_black;
    // The sample itself uses the unscaled pu and pv.
    return source.linear(pu, pv);
}

class TransformKernelTest : public GpuTest {
protected:
    // The destination may differ in size from the source and is pre-filled with 7.0.
    std::vector<float> transform(const HostImage& source, const Options& options, int width, int height) {
        const auto output = test::filled_texture(queue(), width, height, 7.0f);
        TransformKernel(queue(), options, upload(queue(), source), output, false, "").process();
        return download(output);
    }
};

TEST_F(TransformKernelTest, NoTransformSamplesEachPixelAtItsIndexOverTheSizeLessOne) {
    const HostImage source = test::random_host_image(64, 4, 1);
    const auto out = transform(source, {}, 64, 4);
    const int compared = test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        // The last column and row sample at 1, whose pixel (the width, the height) is outside.
        if (x == 63) return opaque_black;
        if (y == 3) return std::nullopt; // 0.5 / aspect * aspect may round either side of 0.5
        return source.linear(static_cast<float>(x) / 63.0f, static_cast<float>(y) / 3.0f);
    });
    // Every pixel of rows 0 to 2, 192 in all, must have been judged; row 3 is skipped.
    EXPECT_GE(compared, 64 * 3);
}

TEST_F(TransformKernelTest, HalfScaleShowsTheHalfSizePictureInTheCentreOnBlack) {
    const HostImage source = test::random_host_image(32, 20, 2);
    // Scale 0.5 gives ix = iy = 2 and aspect 1.6. Then pu = 2x / 31 - 0.5 lies in (-1/32, 1) for x
    // from 8 to 23, and pv = 2y / 19 - 0.5 lies in (-1/20, 1) for y from 5 to 14.
    const auto out = transform(source, {0.0f, 0.0f, 0.0f, 0.5f, 0.5f}, 32, 20);
    int picture = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            // Both boxes stay at least one pixel clear of x 8 to 23 and y 5 to 14, so neither
            // depends on rounding at the picture's edge.
            const bool centre = x >= 9 && x <= 22 && y >= 6 && y <= 13;
            const bool border = x < 7 || x > 24 || y < 4 || y > 15;
            const rgba p = test::pixel(out, 32, x, y);
            if (centre) {
                EXPECT_NE(p, opaque_black) << x << ", " << y;
                ++picture;
            }
            if (border) {
                EXPECT_EQ(p, opaque_black) << x << ", " << y;
            }
        }
    EXPECT_GT(picture, 0);
    test::expect_pixels(out, 32, 20, 1e-4f,
                        [&](int x, int y) { return host_transform(source, {0.0f, 0.0f, 0.0f, 0.5f, 0.5f}, 32, 20, x, y); });
}

TEST_F(TransformKernelTest, MatchesTheHostModel) {
    struct transform_case {
        const char* name;
        int source_width, source_height, width, height;
        Options options;
    };
    const transform_case cases[] = {
        {"shifted", 24, 16, 24, 16, {0.1f, -0.05f, 0.0f, 1.0f, 1.0f}},
        {"turned", 24, 16, 24, 16, {0.0f, 0.0f, 0.4f, 1.0f, 1.0f}},
        {"squeezed and stretched", 24, 16, 24, 16, {0.0f, 0.0f, 0.0f, 1.5f, 0.7f}},
        {"everything", 32, 18, 32, 18, {0.03f, 0.02f, -0.2f, 0.8f, 0.9f}},
        {"a third of a pixel left keeps the first column (truncation toward zero)",
         24, 16, 24, 16, {-0.3f / 24.0f, 0.0f, 0.0f, 1.0f, 1.0f}},
        {"a negative scale is a vanishing picture", 24, 16, 24, 16, {0.0f, 0.0f, 0.0f, -1.0f, 1.0f}},
        {"into a larger frame", 24, 16, 40, 30, {0.0f, 0.0f, 0.1f, 0.6f, 0.6f}},
        {"rows ending in part of a work item, odd height", 37, 5, 37, 5, {0.02f, -0.01f, 0.2f, 0.9f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage source = test::random_host_image(c.source_width, c.source_height, 3);
        const auto out = transform(source, c.options, c.width, c.height);
        const int compared = test::expect_pixels(out, c.width, c.height, 1e-4f, [&](int x, int y) {
            return host_transform(source, c.options, c.width, c.height, x, y);
        });
        // At least 90 percent of pixels must be judged, so skips near truncation boundaries cannot
        // hide a broad mismatch.
        EXPECT_GT(compared, c.width * c.height * 9 / 10);
        // The result is checked against the 7.0 fill, so pixels the kernel never wrote show up.
        test::expect_overwritten(out, 7.0f);
    }
}

TEST_F(TransformKernelTest, SixteenLanesGiveTheOneLanePixels) {
    const Options options{0.03f, -0.02f, 0.15f, 0.85f, 0.9f};
    // The 37 x 5 picture goes through both storages; 37 is not a multiple of 16.
    const auto results = test::run_in_both_storages(
        queue(), 37, 5, test::random_host_image(37, 5, 9).pixels,
        [&](const void* q, const auto& source, const auto& destination) {
            return std::make_shared<TransformKernel>(q, options, source, destination, true, "");
        });
    EXPECT_LE(results.max_difference(), 1e-5f);
    // RecordProperty adds the measured difference to the test's report.
    RecordProperty("max_difference", std::to_string(results.max_difference()));
}

TEST_F(TransformKernelTest, ATruncatedFirstColumnIsSampledNotBlack) {
    const HostImage source = test::random_host_image(24, 16, 4);
    // The shift puts column 0 at px = -0.3. Truncation toward zero gives 0, which is inside,
    // whereas flooring would give -1 and black.
    const auto out = transform(source, {-0.3f / 24.0f, 0.0f, 0.0f, 1.0f, 1.0f}, 24, 16);
    // Row 15 maps to py = 16, the height, within rounding, so only rows 0 to 14 are checked.
    for (int y = 0; y < 15; ++y) EXPECT_NE(test::pixel(out, 24, 0, y), opaque_black) << y;
}

TEST_F(TransformKernelTest, ZeroScaleIsBlackEverywhere) {
    const HostImage source = test::random_host_image(24, 16, 5);
    // The second option zeroes only scale_x, alongside a shift and a turn, so aspect is 0 rather
    // than NaN.
    for (const Options& o : {Options{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, Options{0.1f, 0.0f, 0.3f, 0.0f, 1.0f}}) {
        const auto out = transform(source, o, 24, 16);
        for (int i = 0; i < 24 * 16; ++i) ASSERT_EQ(test::pixel(out, 24, i % 24, i / 24), opaque_black) << i;
    }
}

TEST_F(TransformKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::random_host_image(24, 16, 6);
    const Options options{0.02f, -0.03f, 0.25f, 0.9f, 1.1f};
    const auto separate = transform(source, options, 24, 16);
    const auto texture = upload(queue(), source);
    // Built without textures; process_textures then supplies the same texture as both source and
    // destination.
    TransformKernel kernel(queue(), options, nullptr, nullptr, false, "");
    kernel.process_textures(texture, texture);
    EXPECT_EQ(download(texture), separate);
}

TEST_F(TransformKernelTest, WithoutADestinationNothingRunsAndWithoutASourceItThrows) {
    const auto texture = test::filled_texture(queue(), 2, 2, 0.5f);
    // A null destination returns without throwing, while a null source throws runtime_error.
    EXPECT_NO_THROW(TransformKernel(queue(), {}, texture, nullptr, false, "").process());
    EXPECT_THROW(TransformKernel(queue(), {}, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(TransformKernelTest, TheCardLandsWhereTheHostTransformPutsItAndIsWrittenBeforeAndAfter) {
    constexpr int width = 480, height = 270;
    const HostImage card{width, height, test::test_card(width, height)};
    const Options options{0.05f, 0.0f, 0.12f, 0.75f, 0.75f};
    const auto out = transform(card, options, width, height);
    // The card and the result are written to the build's pictures folder for a person to compare.
    test::write_before_after(KORVELL_PICTURES_DIR, "transform", width, height, card.pixels, out);
    const int compared = test::expect_pixels(out, width, height, 1e-4f, [&](int x, int y) {
        return host_transform(card, options, width, height, x, y);
    });
    EXPECT_GT(compared, width * height * 9 / 10);
}

} // namespace
} // namespace korvell
