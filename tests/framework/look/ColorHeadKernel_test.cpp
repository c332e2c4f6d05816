/*
 * Runs ColorHeadKernel on the GPU and checks its output either against the host model
 * test::color_head or against properties such as clipping, kept lightness, kept luma and opacity.
 * head_settings holds one set of slider values and turns it two ways: state() fills the kernel's
 * State in slider units, and host() gives the model the same settings normalised.
 * ColorHeadKernelTest::run builds a fresh kernel for each call, attaches the optional overscan
 * mask and runs it. The same frame can therefore go through several settings in one test, because
 * each run leaves only the kernel it built.
 */
#include "framework/look/ColorHeadKernel.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookHostModels.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace korvell {
namespace {

using namespace test::blend_modes;
using test::rgb;

/// Slider values: filters -50..50, preserve exposure and opacity 0..100, tones -100..100.
struct head_settings {
    // The defaults are the neutral head: no filtration, exposure fully kept and full opacity. A
    // default-built head_settings is what the neutral runs pass as {}.
    float yellow = 0, magenta = 0, cyan = 0, preserve_exposure = 100, opacity = 100;
    bool toning = false;
    float shadows = 0, midtones = 0, highlights = 0;
    bool preserve_density = false;

    // Copies the raw slider values with no scaling, so the kernel itself must do any conversion
    // from slider units.
    State state() const {
        State state;
        auto& head = state.print_options.color_head;
        head.yellow.value = yellow;
        head.magenta.value = magenta;
        head.cyan.value = cyan;
        head.preserve_exposure.value = preserve_exposure;
        head.blending.opacity.value = opacity;
        head.preserve_density = preserve_density;
        state.print_options.toning.enabled = toning;
        state.print_options.toning.shadows.value = shadows;
        state.print_options.toning.midtones.value = midtones;
        state.print_options.toning.highlights.value = highlights;
        return state;
    }
    // Converts sliders to the model's units. Filters are divided by 50, so ±50 becomes ±1.
    // Percentages are divided by 100. Tones use their own factors and are zeroed unless toning is
    // on. For example, shadows 60 with toning gives 60 × 0.008 = 0.48; with toning off it gives 0.
    test::color_head_settings host() const {
        const float t = toning ? 1.0f : 0.0f;
        test::color_head_settings s;
        s.yellow = yellow / 50.0f;
        s.magenta = magenta / 50.0f;
        s.cyan = cyan / 50.0f;
        s.preserve_exposure = preserve_exposure / 100.0f;
        s.opacity = opacity / 100.0f;
        s.shadows = shadows * 0.008f * t;
        s.midtones = midtones * 0.0065f * t;
        s.highlights = highlights * 0.008f * t;
        // Preserve density is modelled as the Color blend mode, and its absence as Normal.
        s.blending = preserve_density ? Color : Normal;
        return s;
    }
};

class ColorHeadKernelTest : public test::GpuTest {
protected:
    std::vector<float> run(const head_settings& settings, test::frame& f,
                           const std::shared_ptr<TextureHolder>& mask = nullptr) {
        ColorHeadKernel kernel(queue(), settings.state(), f.source, f.destination, true, "");
        kernel.overscan_mask = mask;
        return test::run(kernel);
    }
};

// The Lab round trip in single precision, on the device and the host, differs by up to this.
constexpr float lab_tolerance = 2e-4f;

// The ramp from -0.5 to 1.5 puts part of the frame outside 0..1. Those texels are only required to
// come out clipped, while in-gamut texels must come back within 1e-3 and alpha must pass exactly.
TEST_F(ColorHeadKernelTest, NeutralReturnsInGamutColoursAndClipsTheRest) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 1.5f));
    const auto out = run({}, f);
    for (std::size_t i = 0; i < f.count(); ++i) {
        const test::rgba in = f.at(i);
        // A texel counts as in gamut only when all three channels lie in 0..1; a texel with one
        // channel out still gets the clip checks below.
        const bool in_gamut = in[0] >= 0 && in[0] <= 1 && in[1] >= 0 && in[1] <= 1 && in[2] >= 0 && in[2] <= 1;
        for (std::size_t k = 0; k < 3; ++k) {
            if (in_gamut) {
                EXPECT_NEAR(out[i * 4 + k], in[k], 1e-3f) << "texel " << i << " channel " << k;
            }
            EXPECT_GE(out[i * 4 + k], 0.0f);
            EXPECT_LE(out[i * 4 + k], 1.0f);
        }
        EXPECT_EQ(out[i * 4 + 3], in[3]) << "alpha passes";
    }
}

TEST_F(ColorHeadKernelTest, AYellowFilterMovesAGreyAsComputed) {
    // Yellow 25 of 50 is 0.5: the grey gains (1 - (249, 227, 28) / 255) * 0.5 / 3, then takes
    // back the input's L*. As in a printer's head, yellow filtration makes the print bluer.
    const float grey = 0.5f;
    test::frame f(queue(), 1, 1, {grey, grey, grey, 1.0f});
    const head_settings settings{.yellow = 25};
    const auto out = run(settings, f);
    // The complement of (249, 227, 28) out of 255 is (6, 28, 227), so the blue channel gains 227 /
    // 255 × 0.5 / 3 ≈ 0.148 and the red channel only ≈ 0.004 before lightness is restored.
    const rgb moved{grey + 6.0f / 255.0f * 0.5f / 3.0f, grey + 28.0f / 255.0f * 0.5f / 3.0f,
                    grey + 227.0f / 255.0f * 0.5f / 3.0f};
    rgb lab = test::rgb_to_lab(moved);
    // Replaces the moved colour's L* with the grey's, which keeps its a* and b*; this is the
    // "takes back the input's L*" step.
    lab[0] = test::rgb_to_lab({grey, grey, grey})[0];
    const rgb expected = test::lab_to_rgb(lab);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], expected[k], lab_tolerance) << k;
    // 0.55 is well under the ≈ 0.648 the blue channel reaches before the L* correction, so the
    // check survives that correction.
    EXPECT_GT(out[2], grey + 0.05f) << "yellow filtration prints bluer";
    EXPECT_NEAR(test::rgb_to_lab({out[0], out[1], out[2]})[0], test::rgb_to_lab({grey, grey, grey})[0], 0.05f)
        << "lightness kept";
}

// Each case runs over one ramp that reaches past both ends of 0..1, so clipping and out-of-range
// handling are compared against the model as well.
TEST_F(ColorHeadKernelTest, RampMatchesTheHostFormula) {
    struct setting_case {
        const char* name;
        head_settings settings;
    };
    const setting_case cases[] = {
        {"filters", {.yellow = 20, .magenta = -10, .cyan = 35}},
        {"filters, no exposure kept", {.yellow = -30, .magenta = 40, .cyan = 0, .preserve_exposure = 0}},
        {"toning", {.toning = true, .shadows = 60, .midtones = -80, .highlights = 100}},
        {"toning and filters at half opacity",
         {.yellow = 10, .magenta = 10, .cyan = -20, .preserve_exposure = 50, .opacity = 50, .toning = true,
          .shadows = -100, .midtones = 40, .highlights = -30}},
        {"preserve density", {.yellow = 40, .cyan = -25, .toning = true, .midtones = 70, .preserve_density = true}},
    };
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.25f, 1.25f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_frame(run(c.settings, f), f, lab_tolerance,
                           [&](std::size_t i) { return test::color_head(f.at(i), c.settings.host()); });
    }
}

// With toning off the tone sliders must change nothing at all; the comparison is exact equality
// with the neutral run, not a tolerance. With toning on, at least one channel must then move by
// more than 0.05.
TEST_F(ColorHeadKernelTest, TonesCountOnlyWithToningOn) {
    head_settings toned{.toning = true, .shadows = 80, .midtones = 80, .highlights = 80};
    head_settings untoned = toned;
    untoned.toning = false;
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.0f, 1.0f));
    const auto off = run(untoned, f);
    const auto neutral = run({}, f);
    for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(off[i], neutral[i]) << i;
    const auto on = run(toned, f);
    float largest = 0.0f;
    for (std::size_t i = 0; i < on.size(); ++i) largest = std::max(largest, std::fabs(on[i] - neutral[i]));
    EXPECT_GT(largest, 0.05f);
}

// Luma of the output must match luma of the input within 1e-4, even with strong yellow and
// negative magenta.
TEST_F(ColorHeadKernelTest, PreserveDensityKeepsTheInputLuma) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.1f, 0.9f));
    const auto out = run({.yellow = 50, .magenta = -30, .preserve_density = true}, f);
    for (std::size_t i = 0; i < f.count(); ++i) {
        const test::rgba in = f.at(i);
        EXPECT_NEAR(test::lum3(out[i * 4], out[i * 4 + 1], out[i * 4 + 2]), test::lum3(in[0], in[1], in[2]), 1e-4f)
            << i;
    }
}

TEST_F(ColorHeadKernelTest, NormalOpacityWorksTwice) {
    // Opacity 0.5 moves an in-range colour a quarter of the way to the toned colour.
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.1f, 0.9f));
    const head_settings full{.yellow = 40, .cyan = -20};
    head_settings half = full;
    half.opacity = 50;
    const auto toned = run(full, f);
    const auto out = run(half, f);
    for (std::size_t i = 0; i < f.count(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            const float in = f.pixels[i * 4 + k];
            // Opacity 0.5 counts twice here, giving 0.5 × 0.5 = 0.25. An input of 0.4 toned to 0.6
            // at full opacity must come out at 0.4 + 0.2 × 0.25 = 0.45.
            EXPECT_NEAR(out[i * 4 + k], in + (toned[i * 4 + k] - in) * 0.25f, 1e-5f) << i;
        }
}

TEST_F(ColorHeadKernelTest, GateMask) {
    const head_settings settings{.yellow = 40, .magenta = 20, .toning = true, .midtones = 60};
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.25f, 1.25f));
    // A mask that falls from white to black along x, a black one, and a one-texel black one.
    std::vector<float> falling;
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 64; ++x) {
            // m runs from 1 at x = 0 down to 0 at x = 63, the same on every row.
            const float m = 1.0f - static_cast<float>(x) / 63.0f;
            falling.insert(falling.end(), {m, m, m, 1.0f});
        }
    struct mask_case {
        const char* name;
        std::shared_ptr<TextureHolder> mask;
        // Tells the model whether to read the mask per texel. A one-texel mask is expected to act
        // as no mask at all, so the model then gets nullopt.
        bool sampled;
    };
    const mask_case cases[] = {
        {"falling", test::upload(queue(), 64, 4, falling), true},
        {"black", test::upload(queue(), 64, 4, std::vector<float>(64 * 4 * 4, 0.0f)), true},
        {"one texel reads as none", test::upload(queue(), 1, 1, {0, 0, 0, 1}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mask_pixels = test::download(c.mask);
        test::expect_frame(run(settings, f, c.mask), f, lab_tolerance, [&](std::size_t i) {
            // Only the red channel is read, since the test masks are grey. In the unsampled case
            // index 0 is read but then unused.
            const float m = mask_pixels[c.sampled ? i * 4 : 0];
            const auto mask = c.sampled ? std::optional<rgb>(rgb{m, m, m}) : std::nullopt;
            return test::color_head(f.at(i), settings.host(), mask);
        });
    }
    // Where the mask is black the input comes out, clipped by the Normal blend.
    const auto black = run(settings, f, cases[1].mask);
    for (std::size_t i = 0; i < f.count(); ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(black[i * 4 + k], test::clamp01(f.pixels[i * 4 + k]), 1e-6f);
}

TEST_F(ColorHeadKernelTest, EveryTexelOfAnyWidthAndASampledSourceAndMask) {
    // With buffer storage a work item colours sixteen texels of a row: widths that are not a
    // multiple of sixteen end in a partial work item, whose texels beyond the row must not be
    // written and whose texels inside must be. A source or mask of another size is sampled.
    struct size_case {
        const char* name;
        int width, height, source_width, source_height, mask_width, mask_height;
    };
    const size_case cases[] = {
        {"two work items and a tail of 5, odd height", 37, 5, 37, 5, 1, 1},
        {"a tail only", 15, 3, 15, 3, 1, 1},
        {"exactly one work item", 16, 1, 16, 1, 1, 1},
        {"one texel", 1, 1, 1, 1, 1, 1},
        {"sampled source and mask", 37, 5, 23, 7, 19, 3},
        {"mask of the frame's size", 33, 3, 33, 3, 33, 3},
    };
    const head_settings settings{.yellow = 30, .magenta = -15, .cyan = 10, .preserve_exposure = 70, .opacity = 80,
                                 .toning = true, .shadows = 40, .midtones = -60, .highlights = 50};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed seeds 11 and 12 keep the random source and mask the same on every run; the
        // source spans -0.25..1.25 to exercise clipping.
        const auto source = test::random_host_image(c.source_width, c.source_height, 11, -0.25f, 1.25f);
        const auto mask = test::random_host_image(c.mask_width, c.mask_height, 12);
        // The destination starts filled with the sentinel, so a texel the kernel fails to write
        // shows up as a mismatch against the model.
        const auto destination = test::filled_texture(queue(), c.width, c.height, test::frame::sentinel);
        ColorHeadKernel kernel(queue(), settings.state(), test::upload(queue(), source), destination, true, "");
        kernel.overscan_mask = test::upload(queue(), mask);
        const auto out = test::run(kernel);
        test::expect_pixels(out, c.width, c.height, lab_tolerance, [&](int x, int y) {
            // The source is sampled at the destination's size, which covers the case where the
            // source is 23 × 7 and the frame 37 × 5.
            const test::rgba in = test::look::sample(source, c.width, c.height, x, y);
            std::optional<rgb> weight;
            // is_mask decides whether the mask counts. The 1 × 1 masks of the first four cases are
            // treated as no mask, matching the kernel's one-texel rule.
            if (test::look::is_mask(mask)) {
                const test::rgba m = test::look::sample(mask, c.width, c.height, x, y);
                weight = rgb{m[0], m[1], m[2]};
            }
            return std::optional<test::rgba>(test::color_head(in, settings.host(), weight));
        });
    }
}

TEST_F(ColorHeadKernelTest, SixteenLanesGiveTheOneLanePixels) {
    // Toning on and off (off skips the three bells), both blendings, on a frame with a partial
    // work item at the end of each row.
    // The Color blending divides by the distance of the largest channel from the luma, which
    // turns the last-place differences of the Lab round trip into 1e-4 and more where a colour
    // out of range is nearly grey; the host model differs from either form as much there.
    struct lane_case {
        const char* name;
        head_settings settings;
        float tolerance;
    };
    const lane_case cases[] = {
        {"filters, toning off", {.yellow = 30, .magenta = -15, .cyan = 10, .preserve_exposure = 70}, 1e-5f},
        {"toning at opacity 80",
         {.yellow = -20, .cyan = 25, .opacity = 80, .toning = true, .shadows = 40, .midtones = -60, .highlights = 50},
         1e-5f},
        {"preserve density", {.magenta = 35, .toning = true, .midtones = 70, .preserve_density = true}, 2e-3f},
    };
    // A width of 37 gives each row two full work items of sixteen and a tail of 5. The fixed seed
    // 5 makes the pixels repeatable.
    const auto pixels = test::random_pixels(37 * 5, -0.25f, 1.25f, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the kernel once for each storage through the factory, runs both on the same
        // pixels, and reports their largest channel difference.
        const auto results = test::run_in_both_storages(
            queue(), 37, 5, pixels, [&](const void* q, const auto& source, const auto& destination) {
                return std::make_shared<ColorHeadKernel>(q, c.settings.state(), source, destination, true, "");
            });
        EXPECT_LE(results.max_difference(), c.tolerance);
        // Records the measured difference in the test report, so the margin under each tolerance
        // can be followed.
        RecordProperty(c.name, std::to_string(results.max_difference()));
    }
}

TEST_F(ColorHeadKernelTest, WithoutAMaskBindsAOneTexelTextureOfTheSourceDescription) {
    test::frame f(queue(), 8, 2, test::ramp_pixels(0.0f, 1.0f, 8, 2));
    ColorHeadKernel kernel(queue(), head_settings{.yellow = 30}.state(), f.source, f.destination, true, "");
    ASSERT_EQ(kernel.overscan_mask, nullptr);
    const auto out = test::run(kernel);
    ASSERT_NE(kernel.overscan_mask, nullptr);
    EXPECT_EQ(kernel.overscan_mask->get_width(), 1u);
    EXPECT_EQ(kernel.overscan_mask->get_height(), 1u);
    test::expect_frame(out, f, lab_tolerance,
                       [&](std::size_t i) { return test::color_head(f.at(i), head_settings{.yellow = 30}.host()); });
}

TEST_F(ColorHeadKernelTest, SetStateReplacesTheSettingsForTheNextRun) {
    // For a neutral grey of 0.5, blue stays at 0.5 under the default State. After set_state with
    // yellow 50 (1.0 in model units), the same kernel must push blue above 0.6. This shows the new
    // State is used without building a new kernel.
    test::frame f(queue(), 1, 1, {0.5f, 0.5f, 0.5f, 1.0f});
    ColorHeadKernel kernel(queue(), State{}, f.source, f.destination, true, "");
    EXPECT_NEAR(test::run(kernel)[2], 0.5f, 1e-3f);
    kernel.set_state(head_settings{.yellow = 50}.state());
    EXPECT_GT(test::run(kernel)[2], 0.6f);
}

} // namespace
} // namespace korvell
