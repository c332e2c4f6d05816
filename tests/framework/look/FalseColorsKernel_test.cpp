/*
 * Runs FalseColorsKernel on the GPU and checks that it replaces each texel's colour with the
 * palette zone of its luminance while keeping alpha. When the legend is on, the kernel lays a
 * fitted gradient ramp and a label panel over the frame, and a global overlay-type setting chooses
 * how they are mirrored. Expected pixels come from the host models test::false_color and
 * test::overlay_composite. The tests that change the overlay type hold a SettingsGuard so the
 * setting does not leak into other tests. The legend pictures come from shared caches, and the
 * kernel refits them whenever the frame size changes.
 */
#include "framework/look/FalseColorsKernel.h"

#include "framework/look/overlay_image_cache.h"
#include "tests/framework/look/HostMonitors.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/framework/processor/SettingsGuard.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvell {
namespace {

using test::rgba;

class FalseColorsKernelTest : public test::GpuTest {
protected:
    // Wraps a downloaded texture with its own width and height so the host compositing model can
    // sample it.
    static test::HostImage host(const std::shared_ptr<TextureHolder>& texture) {
        return {static_cast<int>(texture->get_width()), static_cast<int>(texture->get_height()), test::download(texture)};
    }

    /// Grey pixels of the given luminances (the Rec.709 weights add up to 1), alpha varying.
    static std::vector<float> greys(const std::vector<float>& values) {
        // Alpha rises by 0.05 per texel from 0.1, so a texel whose alpha came from the wrong place
        // would fail the alpha check.
        std::vector<float> pixels;
        for (std::size_t i = 0; i < values.size(); ++i)
            pixels.insert(pixels.end(), {values[i], values[i], values[i], 0.1f + 0.05f * static_cast<float>(i)});
        return pixels;
    }
};

TEST_F(FalseColorsKernelTest, PaletteZonesOfTheLuminance) {
    struct zone_case {
        const char* name;
        float grey;
        std::size_t index;
    };
    // The cases fix the zone ends. Anything at or below 0 falls in zone 0, and 1 or more, up to
    // 1e30, falls in zone 15. Just under 1 lands in zone 14, and 0.0667 is the first value tested
    // in zone 1.
    const zone_case cases[] = {{"mid grey", 0.5f, 7},          {"just below white", 0.9999f, 14},
                               {"above white", 2.0f, 15},       {"huge", 1e30f, 15},
                               {"below black", -0.5f, 0},       {"black", 0.0f, 0},
                               {"first zone edge", 0.0667f, 1}, {"zone 13", 0.9f, 13}};
    std::vector<float> values;
    for (const auto& c : cases) values.push_back(c.grey);
    test::frame f(queue(), values.size(), 1, greys(values));
    // {false} turns the legend off, as ScaleFlagSwitchesTheLegend shows through scale_enabled, so
    // only the palette mapping is seen.
    FalseColorsKernel kernel(queue(), {false}, f.source, f.destination, true, "");
    const auto out = test::run(kernel);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& colour = test::false_palette[cases[i].index];
        for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out[i * 4 + k], colour[k]) << k;
        EXPECT_FLOAT_EQ(out[i * 4 + 3], f.pixels[i * 4 + 3]) << "alpha kept";
    }
}

TEST_F(FalseColorsKernelTest, LegendOffColoursTheSourceLikeTheHost) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.2f, 1.3f));
    FalseColorsKernel kernel(queue(), {false}, f.source, f.destination, true, "");
    // The model may give no expectation for some texels, which are then skipped. The count
    // requires that more than 240 of the 256 texels were actually compared.
    const int compared = test::expect_frame(test::run(kernel), f, 1e-6f, [&](std::size_t i) { return test::false_color(f.at(i)); });
    EXPECT_GT(compared, 240);
    // In place too.
    const auto in_place = test::upload(queue(), 64, 4, f.pixels);
    // Passing one texture as both source and destination must give the same colours as separate
    // textures.
    kernel.process_textures(in_place, in_place);
    test::expect_frame(test::download(in_place), f, 1e-6f, [&](std::size_t i) { return test::false_color(f.at(i)); });
}

TEST_F(FalseColorsKernelTest, OverlayTypeChoosesTheLegendMirroring) {
    struct type_case {
        int type;
        bool h_flip, v_flip;
    };
    const test::SettingsGuard guard;
    // Type 0 mirrors nothing, 999 mirrors left to right, 1000 mirrors top to bottom, and 1001
    // again mirrors nothing.
    for (const auto c : {type_case{0, false, false}, {999, true, false}, {1000, false, true}, {1001, false, false}}) {
        SCOPED_TRACE(c.type);
        processor::set_false_colors_overlay_type(c.type);
        FalseColorsKernel kernel(queue(), nullptr, nullptr, true, "");
        // The kernel and its scale part are both checked, so the ramp and the labels must agree on
        // mirroring and full opacity.
        for (const OverlayKernel* part : {static_cast<const OverlayKernel*>(&kernel), &kernel.get_scale()}) {
            EXPECT_EQ(part->get_options().is_h_flipped, c.h_flip);
            EXPECT_EQ(part->get_options().is_v_flipped, c.v_flip);
            EXPECT_EQ(part->get_options().opacity, 1.0f);
        }
        EXPECT_TRUE(kernel.get_options().scale_enabled) << "the legend is on by default";
    }
}

/// The legend at a fifth of UHD: the ramp composited over the source, false colours, then the
/// label panel, each step against the host with the kernels' own fitted pictures.
TEST_F(FalseColorsKernelTest, LegendRampIsColouredAndLabelsLaidOver) {
    const test::SettingsGuard guard;
    // 768 × 432 is 3840 × 2160 divided by five.
    constexpr std::size_t width = 768, height = 432;
    for (const int type : {1000, 0}) {
        SCOPED_TRACE(type);
        processor::set_false_colors_overlay_type(type);
        test::frame f(queue(), width, height, test::ramp_pixels(0.0f, 1.0f, width, height));
        // Only the source is given at construction; process_textures then supplies both textures
        // and fits the legend to the frame.
        FalseColorsKernel kernel(queue(), f.source, nullptr, true, "");
        kernel.process_textures(f.source, f.destination);
        const auto out = test::download(f.destination);

        ASSERT_NE(kernel.get_fitted(), nullptr);
        ASSERT_NE(kernel.get_scale().get_fitted(), nullptr);
        EXPECT_EQ(kernel.get_fitted()->get_width(), width);
        EXPECT_EQ(kernel.get_scale().get_fitted()->get_height(), height);
        const test::HostImage ramp = host(kernel.get_fitted()), labels = host(kernel.get_scale().get_fitted());
        const bool v_flip = type == 1000;
        // The expectation follows the kernel's order: the ramp is composited over the source,
        // false colours are applied, then the labels are composited on top. A texel the
        // false-colour model leaves out is skipped.
        test::expect_pixels(out, static_cast<int>(width), static_cast<int>(height), 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            const rgba base = test::pixel(f.pixels, static_cast<int>(width), x, y);
            const auto coloured = test::false_color(test::overlay_composite(base, ramp, 0, 0, false, v_flip, 1.0f, x, y));
            if (!coloured) return std::nullopt;
            return test::overlay_composite(*coloured, labels, 0, 0, false, v_flip, 1.0f, x, y);
        });

        // The bar (columns 163 to 222 of 3840, a fifth here) is white at its "100" end: the
        // bottom when mirrored top to bottom. Right of the panel the frame is plainly false-coloured.
        const int bar_x = 38, top_y = 35, bottom_y = 396;
        // Column 38 lies inside 163 / 5 = 32.6 to 222 / 5 = 44.4. Rows 35 and 396 sit near the two
        // ends of the bar.
        const rgba top = test::pixel(out, static_cast<int>(width), bar_x, top_y);
        const rgba bottom = test::pixel(out, static_cast<int>(width), bar_x, bottom_y);
        const auto& brightest = test::false_palette[14]; // 255 / 256
        const auto& darkest = test::false_palette[0];
        const rgba expect_top = v_flip ? rgba{darkest[0], darkest[1], darkest[2], 1} : rgba{brightest[0], brightest[1], brightest[2], 1};
        const rgba expect_bottom = v_flip ? rgba{brightest[0], brightest[1], brightest[2], 1} : rgba{darkest[0], darkest[1], darkest[2], 1};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(top[k], expect_top[k], 1e-5f) << k;
            EXPECT_NEAR(bottom[k], expect_bottom[k], 1e-5f) << k;
        }
        // The point (400, 200) lies right of the panel, so only false colour applies there.
        const rgba plain = test::pixel(out, static_cast<int>(width), 400, 200);
        const auto expected_plain = test::false_color(test::pixel(f.pixels, static_cast<int>(width), 400, 200));
        ASSERT_TRUE(expected_plain);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(plain[k], (*expected_plain)[k], 1e-5f);
    }
}

TEST_F(FalseColorsKernelTest, ScaleFlagSwitchesTheLegend) {
    constexpr std::size_t width = 384, height = 216;
    test::frame f(queue(), width, height, test::ramp_pixels(0.0f, 1.0f, width, height));
    FalseColorsKernel kernel(queue(), f.source, f.destination, true, "");
    ASSERT_NE(kernel.get_fitted(), nullptr) << "a destination given at construction fits the legend";
    const auto with_legend = test::run(kernel);
    // Turning the legend off must change the output, and the result must then equal plain false
    // colours.
    kernel.set_options({false});
    EXPECT_FALSE(kernel.get_options().scale_enabled);
    const auto without = test::run(kernel);
    EXPECT_NE(with_legend, without);
    test::expect_frame(without, f, 1e-6f, [&](std::size_t i) { return test::false_color(f.at(i)); });
}

TEST_F(FalseColorsKernelTest, LegendIsSharedThroughTheCachesAndRefitted) {
    // The gradient comes from a process-wide cache instance, so both kernels below must get the
    // very same image from it.
    auto& gradients = overlay::false_color_gradient_instance();
    test::frame f(queue(), 200, 100, test::ramp_pixels(0.0f, 1.0f, 200, 100));
    FalseColorsKernel first(queue(), nullptr, nullptr, true, "");
    first.process_textures(f.source, f.destination);
    FalseColorsKernel second(queue(), nullptr, nullptr, true, "");
    second.process_textures(f.source, f.destination);
    EXPECT_EQ(first.get_overlay(), second.get_overlay());
    EXPECT_EQ(first.get_overlay(), gradients.get_image(queue()));
    EXPECT_EQ(first.get_scale().get_overlay(), overlay::false_color_scale_instance().get_image(queue()));
    // Two kernels over the same frame leave a single cached gradient image.
    EXPECT_EQ(gradients.size(), 1u);
    ASSERT_NE(first.get_fitted(), nullptr);
    EXPECT_EQ(first.get_fitted(), second.get_fitted()) << "the next frame's kernel reuses the fit";
    EXPECT_EQ(first.get_scale().get_fitted(), second.get_scale().get_fitted());
    // A 100-row frame holds 100 × 16 / 9 ≈ 177.8, truncated to 177 columns. The offset centres
    // that width: (200 − 177) / 2 = 11.5.
    EXPECT_EQ(first.get_fitted()->get_width(), 177u) << "200 x 100 holds 177 x 100 of the 16:9 legend";
    EXPECT_FLOAT_EQ(first.get_offset().x.get(), 11.5f);

    // A smaller frame refits both pictures; in place as well.
    test::frame small(queue(), 96, 54, test::ramp_pixels(0.0f, 1.0f, 96, 54));
    // 96 × 54 is exactly 16:9, so the refitted pictures fill the frame. Processing the same frame
    // in place must then give byte-equal output.
    first.process_textures(small.source, small.destination);
    EXPECT_EQ(first.get_fitted()->get_width(), 96u);
    EXPECT_EQ(first.get_scale().get_fitted()->get_height(), 54u);
    const auto expected = test::download(small.destination);
    const auto in_place = test::upload(queue(), 96, 54, small.pixels);
    first.process_textures(in_place, in_place);
    EXPECT_EQ(test::download(in_place), expected);
}

TEST_F(FalseColorsKernelTest, MissingTexturesAreErrors) {
    // Built with neither texture, the kernel must throw from process rather than run.
    FalseColorsKernel kernel(queue(), nullptr, nullptr, true, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
