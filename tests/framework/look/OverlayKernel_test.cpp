/*
 * These tests cover a kernel that scales a picture to fit inside the destination while keeping its
 * aspect ratio and centres it. The result goes into a fitted texture in the picture's pixel
 * format, with a possibly half-pixel offset. That picture is then composited over the source with
 * an opacity and optional horizontal or vertical flips. The fit is redone when set_destination or
 * set_overlay changes a size, and it is kept for an equal size or a null destination. With no
 * fitted picture, the source is copied. An unknown interpolation mode fails at construction, and a
 * missing texture fails in process.
 */
#include "framework/look/OverlayKernel.h"

#include "tests/framework/look/HostMonitors.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvell {
namespace {

using test::rgba;

// Interpolation mode values as the constructor takes them. -1 and 4 are refused further down.
constexpr int bilinear = 0, bicubic = 1;

class OverlayKernelTest : public test::GpuTest {
protected:
    /// A texture of that size with undefined contents: the fit reads only its description.
    std::shared_ptr<TextureHolder> blank(std::size_t width, std::size_t height) {
        return TextureHolder::Make(queue(), test::desc_2d(width, height));
    }

    // Wraps the texture's downloaded pixels and size in a HostImage for the host compositor.
    static test::HostImage host(const std::shared_ptr<TextureHolder>& texture) {
        return {static_cast<int>(texture->get_width()), static_cast<int>(texture->get_height()), test::download(texture)};
    }
};

// The scale is the smaller of the two size ratios. The fitted size drops its fraction, and the
// offset is half of what is left over. For example, 1920 x 800 gives width 3840 * 800 / 2160 =
// 1422.2, so 1422, and offset (1920 - 1422) / 2 = 249. PAL gives height 2160 * 0.1875 = 405 and
// offset (576 - 405) / 2 = 85.5. For the square frame, 562.5 becomes 562, giving offset (1000 -
// 562) / 2 = 219.
TEST_F(OverlayKernelTest, FitsTheLegendIntoTheFrameCentredOnBothAxes) {
    struct fit_case {
        const char* name;
        std::size_t width, height;
        std::uint64_t fitted_width, fitted_height;
        float offset_x, offset_y;
    };
    const fit_case cases[] = {
        {"half size", 1920, 1080, 1920, 1080, 0.0f, 0.0f},
        {"wider frame", 1920, 800, 1422, 800, 249.0f, 0.0f},
        {"PAL", 720, 576, 720, 405, 0.0f, 85.5f},
        {"DCI 4K", 4096, 2160, 3840, 2160, 128.0f, 0.0f},
        // 3840 x (1000 / 3840) falls just below 1000 in single precision: one column short.
        {"square", 1000, 1000, 999, 562, 0.5f, 219.0f},
    };
    const auto legend = blank(3840, 2160);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayKernel kernel(queue(), nullptr, blank(c.width, c.height), legend, {}, bicubic, true, "");
        ASSERT_NE(kernel.get_fitted(), nullptr);
        EXPECT_EQ(kernel.get_fitted()->get_width(), c.fitted_width);
        EXPECT_EQ(kernel.get_fitted()->get_height(), c.fitted_height);
        EXPECT_FLOAT_EQ(kernel.get_offset().x.get(), c.offset_x);
        EXPECT_FLOAT_EQ(kernel.get_offset().y.get(), c.offset_y);
        // The fitted copy keeps the legend's pixel format, not the frame's.
        EXPECT_EQ(kernel.get_fitted()->get_pixel_format(), legend->get_pixel_format());
    }
}

// 40 x 20 into 80 x 60 scales by min(2, 3) = 2, giving 80 x 40 at y offset 10. Into 20 x 20, the
// scale is 0.5, giving 20 x 10. A 10 x 20 picture into 20 x 20 scales by 1 and is centred at x
// offset 5.
TEST_F(OverlayKernelTest, RefitsWhenTheDestinationOrThePictureChanges) {
    const auto picture = blank(40, 20);
    OverlayKernel kernel(queue(), nullptr, nullptr, picture, {}, bilinear, true, "");
    EXPECT_EQ(kernel.get_fitted(), nullptr) << "no destination yet";
    kernel.set_destination(blank(80, 60));
    ASSERT_NE(kernel.get_fitted(), nullptr);
    EXPECT_EQ(kernel.get_fitted()->get_width(), 80u);
    EXPECT_EQ(kernel.get_fitted()->get_height(), 40u);
    EXPECT_FLOAT_EQ(kernel.get_offset().y.get(), 10.0f);
    const auto first = kernel.get_fitted();
    kernel.set_destination(blank(80, 60));
    // Same pointer, so no new fitted texture was made.
    EXPECT_EQ(kernel.get_fitted(), first) << "a destination of the same size keeps the fit";
    kernel.set_destination(blank(20, 20));
    EXPECT_EQ(kernel.get_fitted()->get_width(), 20u);
    EXPECT_EQ(kernel.get_fitted()->get_height(), 10u);
    kernel.set_overlay(blank(10, 20));
    EXPECT_EQ(kernel.get_fitted()->get_width(), 10u);
    EXPECT_EQ(kernel.get_fitted()->get_height(), 20u);
    EXPECT_FLOAT_EQ(kernel.get_offset().x.get(), 5.0f);
    kernel.set_destination(nullptr);
    EXPECT_EQ(kernel.get_fitted()->get_width(), 10u) << "without a destination an earlier fit stays";
}

TEST_F(OverlayKernelTest, CompositesTheFittedPictureOverTheSource) {
    // A 4 x 2 picture, partly transparent, fitted into 9 x 7: 9 x 4 at (0, 1.5), drawn from row 1.
    const std::vector<float> picture = {0.9f, 0.1f, 0.1f, 1.0f,  0.1f, 0.9f, 0.1f, 1.0f, 0.1f, 0.1f, 0.9f, 0.5f,
                                        1.0f, 1.0f, 1.0f, 0.0f,  0.2f, 0.4f, 0.6f, 1.0f, 0.7f, 0.2f, 0.5f, 0.25f,
                                        0.0f, 0.0f, 0.0f, 1.0f,  0.5f, 0.5f, 0.0f, 0.75f};
    struct composite_case {
        const char* name;
        OverlayKernel::Options options;
    };
    // Flags are opacity, then horizontal flip, then vertical flip.
    const composite_case cases[] = {{"plain", {1.0f, false, false}},
                                    {"left to right", {1.0f, true, false}},
                                    {"top to bottom", {1.0f, false, true}},
                                    {"both, 60 %", {0.6f, true, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::frame f(queue(), 9, 7, test::ramp_pixels(0.0f, 1.0f, 9, 7));
        OverlayKernel kernel(queue(), f.source, f.destination, test::upload(queue(), 4, 2, picture), c.options,
                             bilinear, true, "");
        ASSERT_NE(kernel.get_fitted(), nullptr);
        ASSERT_EQ(kernel.get_fitted()->get_width(), 9u);
        ASSERT_EQ(kernel.get_fitted()->get_height(), 4u);
        EXPECT_FLOAT_EQ(kernel.get_offset().y.get(), 1.5f);
        // The host reference composites the kernel's own fitted texture, so only the compositing
        // step is compared, not the resampling.
        const test::HostImage fitted = host(kernel.get_fitted());
        const auto out = test::run(kernel);
        test::expect_frame(out, f, 1e-5f, [&](std::size_t i) {
            const int x = static_cast<int>(i % f.width), y = static_cast<int>(i / f.width);
            return test::overlay_composite(f.at(i), fitted, 0.0f, 1.5f, c.options.is_h_flipped, c.options.is_v_flipped,
                                           c.options.opacity, x, y);
        });
        // Rows 0, 5 and 6 lie outside the picture.
        for (const int y : {0, 5, 6})
            EXPECT_NEAR(out[static_cast<std::size_t>(y * 9 + 4) * 4], f.pixels[static_cast<std::size_t>(y * 9 + 4) * 4], 1e-6f);
    }
}

// When nothing can be fitted, the output equals the source bit for bit.
TEST_F(OverlayKernelTest, WithoutAFittedPictureTheSourceIsCopied) {
    struct copy_case {
        const char* name;
        std::shared_ptr<TextureHolder> picture;
    };
    const copy_case cases[] = {{"no picture", nullptr},
                               // 40 x 10 into a frame 2 pixels wide: half a pixel tall.
                               {"too small to show", blank(40, 10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::frame f(queue(), 2, 4, test::ramp_pixels(0.2f, 0.7f, 2, 4));
        OverlayKernel kernel(queue(), f.source, f.destination, c.picture, {}, bicubic, true, "");
        EXPECT_EQ(kernel.get_fitted(), nullptr);
        EXPECT_EQ(test::run(kernel), f.pixels);
    }
}

// Using one texture as both source and destination must give exactly the output of a run into a
// separate texture.
TEST_F(OverlayKernelTest, InPlaceRunMatchesARunIntoAnotherTexture) {
    const auto picture = test::upload(queue(), 2, 2, {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0.25f, 1, 1, 1, 1});
    test::frame f(queue(), 8, 6, test::ramp_pixels(0.0f, 1.0f, 8, 6));
    OverlayKernel apart(queue(), f.source, f.destination, picture, {0.8f, true, false}, bicubic, true, "");
    const auto expected = test::run(apart);
    const auto in_place = test::upload(queue(), 8, 6, f.pixels);
    OverlayKernel kernel(queue(), in_place, in_place, picture, {0.8f, true, false}, bicubic, true, "");
    EXPECT_EQ(test::run(kernel), expected);
}

// A bad mode throws even with every texture null, while null textures alone are accepted at
// construction. A destination with no source and no picture throws only when process runs.
TEST_F(OverlayKernelTest, RefusesUnknownInterpolationAndMissingTextures) {
    for (const int mode : {-1, 4}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(OverlayKernel(queue(), nullptr, nullptr, nullptr, {}, mode, true, ""), std::invalid_argument);
    }
    OverlayKernel kernel(queue(), nullptr, blank(4, 4), nullptr, {}, bicubic, true, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
