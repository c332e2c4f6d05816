/*
 * Tests the halation effect at two levels. HalationKernel::settings is checked for the working
 * size, dilation, power, scattering amp and per-channel radii it derives from the state and the
 * frame size. Each shader pass (mask, contrast, layer, gradient and exposure threshold mask) is
 * run on its own and compared pixel by pixel with the host models in test::look. This includes a
 * lane-wise run of the layer pass in both storages. End-to-end runs on small spot frames then
 * check the glow's shape, its colour, the mask view, the gate mask, in-place output and the
 * agreement between a UHD frame and its HD half.
 */
#include "framework/look/HalationKernel.h"

#include "tests/framework/look/LookFrames.h"
#include "tests/framework/look/LookHostModels.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::HostImage;
using test::rgba;
namespace look = test::look;

// Only halation is switched on; every other option keeps its default.
State halation_state() {
    State state;
    state.halation_options.enabled = true;
    return state;
}

class HalationKernelTest : public test::LookKernelTest {
protected:
    // Builds the kernel with null textures and lets run_kernel supply the source and destination.
    // The gate is passed on as given and is null by default.
    std::vector<float> halation(const State& state, const HostImage& source, bool in_place = false,
                                const std::shared_ptr<TextureHolder>& gate = nullptr) {
        HalationKernel kernel(queue(), state, nullptr, nullptr, false, "");
        kernel.assign_overscan_mask(gate);
        return run_kernel(kernel, source, in_place);
    }
};

TEST(HalationKernelSettings, WorkingSizeDilationAndRadii) {
    struct settings_case {
        const char* name;
        int width, height;
        float high, hue, smoothness;
        std::uint64_t working_width, working_height;
        std::size_t dilation;
        float red, green;
    };
    // Defaults: local diffusion 2.4 px at 1080 rows, global diffusion 0.225, power 0.5.
    const float global = 0.7734f * 0.225f;
    // Worked rules from these rows. The red radius is the local diffusion plus the global term:
    // 2.4 + 0.174 at 1080 rows. A hue of 50 halves it for green, and a hue of 0 leaves green
    // unspread. The working size stops at 1920 x 1080, so UHD gets the HD numbers, while 540 rows
    // halve the local diffusion to 1.2. Dilation is 6, 5 and 4 for high at 0, 50 and 80, and stays
    // 4 at 100. Full smoothness scales the local diffusion by 4/3, to 3.2.
    const settings_case cases[] = {
        {"HD at the defaults", 1920, 1080, 80.0f, 50.0f, 0.0f, 1920, 1080, 4, 2.4f + global, 0.5f * (2.4f + global)},
        {"UHD at the defaults", 3840, 2160, 80.0f, 50.0f, 0.0f, 1920, 1080, 4, 2.4f + global, 0.5f * (2.4f + global)},
        {"540 rows: only the local diffusion shrinks", 960, 540, 80.0f, 50.0f, 0.0f, 960, 540, 4, 1.2f + global,
         0.5f * (1.2f + global)},
        {"high at its minimum", 1920, 1080, 0.0f, 50.0f, 0.0f, 1920, 1080, 6, 2.4f + global, 0.5f * (2.4f + global)},
        {"high halfway", 1920, 1080, 50.0f, 50.0f, 0.0f, 1920, 1080, 5, 2.4f + global, 0.5f * (2.4f + global)},
        {"high at its maximum", 1920, 1080, 100.0f, 50.0f, 0.0f, 1920, 1080, 4, 2.4f + global, 0.5f * (2.4f + global)},
        {"no hue: green is not spread", 1920, 1080, 80.0f, 0.0f, 0.0f, 1920, 1080, 4, 2.4f + global, 0.0f},
        {"full smoothness widens the local diffusion", 1920, 1080, 80.0f, 50.0f, 100.0f, 1920, 1080, 4,
         2.4f * 4.0f / 3.0f + global, 0.5f * (2.4f * 4.0f / 3.0f + global)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.halation_options.exposure.high.value = c.high;
        state.halation_options.hue.value = c.hue;
        state.halation_options.smoothness.value = c.smoothness;
        const auto s = HalationKernel::settings(
            state, test::desc_2d(static_cast<std::size_t>(c.width), static_cast<std::size_t>(c.height)), nullptr);
        EXPECT_EQ(s.working.width, c.working_width);
        EXPECT_EQ(s.working.height, c.working_height);
        EXPECT_EQ(s.dilation, c.dilation);
        // Only high, hue and smoothness change between rows, so power and scattering amp keep
        // their default values in every row.
        EXPECT_FLOAT_EQ(s.power, 0.5f);
        EXPECT_FLOAT_EQ(s.scattering_amp, 1.0f / 2.0f);
        EXPECT_NEAR(s.radius[0], c.red, 1e-5f);
        EXPECT_NEAR(s.radius[1], c.green, 1e-5f);
        // The blue and alpha radii are zero in every row, so those channels are never spread.
        EXPECT_EQ(s.radius[2], 0.0f);
        EXPECT_EQ(s.radius[3], 0.0f);
        // In every row the second radius is 1.5 times the first, for both red and green.
        EXPECT_NEAR(s.second_radius[0], 1.5f * c.red, 1e-5f);
        EXPECT_NEAR(s.second_radius[1], 1.5f * c.green, 1e-5f);
    }
}

// Worked default: 2.4 + 0.7734 * 0.225 = 2.574 for red and half that, 1.287, for green. The second
// radii are 1.5 times those: 3.861 and 1.9305. A UHD frame gives these HD values because its
// working copy has 1080 rows.
TEST(HalationKernelSettings, DefaultRadiiOnAnUhdFrame) {
    const auto s = HalationKernel::settings(State{}, test::desc_2d(3840, 2160), nullptr);
    EXPECT_NEAR(s.radius[0], 2.574f, 1e-3f);
    EXPECT_NEAR(s.radius[1], 1.287f, 1e-3f);
    EXPECT_NEAR(s.second_radius[0], 3.861f, 1e-3f);
    EXPECT_NEAR(s.second_radius[1], 1.9305f, 1e-3f);
}

TEST(HalationKernelSettings, ScatteringAmpUsesThePowersOutputMinimum) {
    State state;
    // Power 40 on the 0..100 input maps onto the -0.2..2 output: -0.2 + 0.4 * 2.2 = 0.68.
    state.halation_options.power = {40.0f, 0.0f, 100.0f, -0.2f, 2.0f};
    const auto s = HalationKernel::settings(state, test::desc_2d(1920, 1080), nullptr);
    EXPECT_FLOAT_EQ(s.power, 0.68f);
    // The amp is 1 over (power minus the output minimum plus one): 1 / (0.68 + 0.2 + 1) = 1 /
    // 1.88.
    EXPECT_FLOAT_EQ(s.scattering_amp, 1.0f / (0.68f + 0.2f + 1.0f));
}

TEST(HalationKernelSettings, ARegionScalesTheLocalDiffusionByTheRegionsSize) {
    // The region covers half the frame's height (o.y = o.x, so the y components count): a
    // working copy of 1080 rows then stands for 2160 rows of a frame.
    const Kernel::Region region{0.0f, 0.25f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
    const auto s = HalationKernel::settings(State{}, test::desc_2d(1920, 1080), &region);
    // The region doubles the local diffusion from 2.4 to 4.8, while the global term is unchanged.
    EXPECT_NEAR(s.radius[0], 4.8f + 0.7734f * 0.225f, 1e-5f);
}

TEST_F(HalationKernelTest, MaskIsOneMinusARampBetweenLowAndHigh) {
    struct mask_case {
        const char* name;
        float low, high;
    };
    // The last two cases pin the degenerate edges: edges that meet form a step, and crossed edges
    // form a step at low.
    const mask_case cases[] = {{"defaults", 0.0f, 0.8f},
                               {"narrow ramp", 0.4f, 0.6f},
                               {"edges clamped to 0..1", -0.5f, 1.5f},
                               {"edges that meet are a step", 0.6f, 0.6f},
                               {"crossed edges are a step at low", 0.9f, 0.3f}};
    // Source values run from -0.2 to 1.2, so the clamp sees values both below 0 and above 1.
    const HostImage source = test::random_host_image(64, 4, 11, -0.2f, 1.2f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run_function("kernel_halation_mask", &source, 64, 4, [&](CommandEncoder& e) {
            e.set(c.low, 2);
            e.set(c.high, 3);
        });
        test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            return look::halation_mask(source.at(x, y), c.low, c.high);
        });
    }
}

TEST_F(HalationKernelTest, ContrastRampsEachChannelFromLowToOne) {
    const HostImage source = test::random_host_image(64, 4, 12, -0.2f, 1.2f);
    // Low values of 1 and 1.2 leave no room for the ramp, which covers its degenerate end.
    for (const float low : {0.0f, 0.5f, 1.0f, 1.2f}) {
        SCOPED_TRACE(low);
        const auto out = run_function("kernel_halation_contrast", &source, 64, 4, [&](CommandEncoder& e) {
            e.set(low, 2);
            e.set(0.8f, 3);
        });
        test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            return look::halation_contrast(source.at(x, y), low);
        });
    }
}

TEST_F(HalationKernelTest, LayerMatchesTheHostModel) {
    struct layer_case {
        const char* name;
        look::LayerArgs args;
        float low, high;
    };
    // LayerArgs holds, in order, the mask view, impact, scattering, scattering amp and defringe.
    // They go to slots 5, 6, 10, 11 and 12.
    const layer_case cases[] = {
        {"defaults", {false, 0.8f, 0.225f, 0.5f, 0.0f}, 0.0f, 1.0f},
        {"mask view", {true, 0.8f, 0.225f, 0.5f, 0.0f}, 0.0f, 1.0f},
        {"full defringe", {false, 1.0f, 0.225f, 0.5f, 1.0f}, 0.0f, 1.0f},
        {"no impact", {false, 0.0f, 0.225f, 0.5f, 0.0f}, 0.0f, 1.0f},
        {"strong scattering", {false, 1.0f, 1.5f, 0.4f, 0.3f}, 0.0f, 1.0f},
        {"negative frame values stay numbers", {false, 0.8f, 1.5f, 0.5f, 0.5f}, -0.5f, 1.0f},
    };
    // The working textures come at half size and are sampled up, as in the kernel's layer pass.
    const HostImage resampled = test::random_host_image(32, 2, 13, 0.0f, 1.2f);
    const HostImage spread = test::random_host_image(32, 2, 14, 0.0f, 1.2f);
    const HostImage mask = test::random_host_image(32, 2, 15);
    // The three working textures are 32 x 2, half of the 64 x 4 frame. look::sample maps each
    // frame texel onto them the way the layer pass samples up.
    const auto r = texture(resampled), h = texture(spread), m = texture(mask);
    // A 1 x 1 gate of zeros, which the gate test below shows counts as no mask.
    const auto no_gate = test::filled_texture(queue(), 1, 1, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case draws source values down to -0.5.
        const HostImage source = test::random_host_image(64, 4, 16, c.low, c.high);
        const auto out = run_function("kernel_halation_layer", &source, 64, 4, [&](CommandEncoder& e) {
            e.set(r, 2);
            e.set(h, 3);
            e.set(m, 4);
            e.set(static_cast<std::uint32_t>(c.args.mask_mode), 5);
            e.set(c.args.impact, 6);
            e.set(0.8f, 7);
            e.set(0.0f, 8);
            e.set(0.8f, 9);
            e.set(c.args.scattering, 10);
            e.set(c.args.scattering_amp, 11);
            e.set(c.args.defringe, 12);
            e.set(0.5f, 13);
            e.set(no_gate, 14);
        });
        // Negative source values must still give numbers; any NaN fails the case here, before the
        // per-pixel comparison.
        for (const float v : out) ASSERT_FALSE(std::isnan(v));
        test::expect_pixels(out, 64, 4, 2e-4f, [&](int x, int y) -> std::optional<rgba> {
            return look::halation_layer(source.at(x, y), look::sample(resampled, 64, 4, x, y),
                                        look::sample(spread, 64, 4, x, y), look::sample(mask, 64, 4, x, y), c.args);
        });
    }
}

TEST_F(HalationKernelTest, LayerGivesTheSamePixelsSixteenTexelsAWorkItem) {
    // A row of 37 texels: two whole groups of sixteen lanes and a partial one.
    constexpr int width = 37, height = 5;
    // Each row has 37 texels: 16 + 16 + 5, so the last group of lanes is partial.
    const auto pixels = test::random_pixels(width * height, -0.25f, 1.25f, 21);
    struct lane_case {
        const char* name;
        bool gate, mask_mode;
        float defringe;
    };
    for (const auto& c : {lane_case{"plain", false, false, 0.0f}, lane_case{"gate mask, defringe", true, false, 0.6f},
                          lane_case{"mask view", false, true, 0.0f}}) {
        SCOPED_TRACE(c.name);
        // The callback builds the same lane-wise layer kernel for each storage. The two results
        // must agree within 1e-5.
        const auto results = test::run_in_both_storages(
            queue(), width, height, pixels, [&](const void* q, const auto& source, const auto& destination) {
                // Working textures at half size, sampled up per lane.
                const auto working = [&](unsigned seed) {
                    // The 19 x 3 working textures are the 37 x 5 frame halved and rounded up.
                    return test::upload(q, test::random_host_image(19, 3, seed, 0.0f, 1.2f));
                };
                auto kernel = std::make_shared<Kernel>(q, "kernel_halation_layer", source, destination, true, "");
                kernel->set_lane_wise(true);
                const auto r = working(13), h = working(14), m = working(15);
                // With a gate, a full-size random mask is used; otherwise the 1 x 1 texture of
                // zeros, which counts as no mask.
                const auto gate = c.gate ? test::upload(q, test::random_host_image(width, height, 16))
                                         : test::filled_texture(q, 1, 1, 0.0f);
                kernel->encode_handler = [=](CommandEncoder& e) {
                    e.set(r, 2);
                    e.set(h, 3);
                    e.set(m, 4);
                    e.set(static_cast<std::uint32_t>(c.mask_mode), 5);
                    e.set(0.8f, 6);
                    e.set(0.8f, 7);
                    e.set(0.0f, 8);
                    e.set(0.8f, 9);
                    e.set(0.9f, 10);
                    e.set(0.5f, 11);
                    e.set(c.defringe, 12);
                    e.set(0.5f, 13);
                    e.set(gate, 14);
                    return CommandEncoder::Size{};
                };
                return kernel;
            });
        EXPECT_LE(results.max_difference(), 1e-5f);
    }
}

TEST_F(HalationKernelTest, LayerWeighsTheAddedLightByAGateMaskLargerThanOnePixel) {
    const HostImage source = test::random_host_image(64, 4, 17);
    const HostImage resampled = test::random_host_image(64, 4, 18, 0.0f, 1.2f);
    // The 16 x 2 gate is a quarter of the frame each way. Being larger than one pixel, it takes
    // effect and is sampled up to the frame.
    const HostImage gate = test::random_host_image(16, 2, 19);
    const auto r = texture(resampled), g = texture(gate);
    // A white mask of ones, with one texture used for both the resampled and the spread input,
    // leaves the gate as the only thing that varies the added light.
    const auto white = test::filled_texture(queue(), 64, 4, 1.0f);
    const look::LayerArgs args{false, 1.0f, 0.225f, 0.5f, 0.0f};
    const auto out = run_function("kernel_halation_layer", &source, 64, 4, [&](CommandEncoder& e) {
        e.set(r, 2);
        e.set(r, 3);
        e.set(white, 4);
        e.set(std::uint32_t{0}, 5);
        e.set(args.impact, 6);
        // Slots 7 to 9 are all set to 0.5 for this run.
        for (std::uint32_t i = 7; i < 10; ++i) e.set(0.5f, i);
        e.set(args.scattering, 10);
        e.set(args.scattering_amp, 11);
        e.set(args.defringe, 12);
        e.set(0.5f, 13);
        e.set(g, 14);
    });
    test::expect_pixels(out, 64, 4, 2e-4f, [&](int x, int y) -> std::optional<rgba> {
        const rgba weight = look::sample(gate, 64, 4, x, y);
        // The host model gets the gate's sampled value at each pixel as the weight on the added
        // light.
        return look::halation_layer(source.at(x, y), resampled.at(x, y), resampled.at(x, y), {1, 1, 1, 1}, args,
                                    &weight);
    });
}

TEST_F(HalationKernelTest, GradientRunsFromZeroToOneAcrossTheRow) {
    for (const std::uint32_t inverse : {0u, 1u}) {
        SCOPED_TRACE(inverse);
        // The gradient has no source texture and takes only the inverse flag, in slot 1.
        const auto out = run_function("kernel_gradient", nullptr, 33, 3, [&](CommandEncoder& e) { e.set(inverse, 1); });
        test::expect_pixels(out, 33, 3, 1e-6f, [&](int x, int) -> std::optional<rgba> {
            // With 33 columns, x / 32 runs from 0 at the first column to exactly 1 at the last.
            // Inverse gives 1 - v with alpha 0; otherwise v with alpha 1.
            const float v = static_cast<float>(x) / 32.0f;
            return inverse ? rgba{1.0f - v, 1.0f - v, 1.0f - v, 0.0f} : rgba{v, v, v, 1.0f};
        });
    }
}

TEST_F(HalationKernelTest, ExposureThresholdMaskRampsTheLumaAroundTheThreshold) {
    struct threshold_case {
        const char* name;
        float threshold, low, high;
        bool inverse;
    };
    // The edge cases: a threshold of 1.2 with both edges at 0.1 clamps them together at 1, and
    // zero width on both sides leaves a hard step at 0.4.
    const threshold_case cases[] = {{"around the middle", 0.5f, 0.2f, 0.2f, false},
                                    {"inverse", 0.5f, 0.2f, 0.3f, true},
                                    {"edges clamped together at 1", 1.2f, 0.1f, 0.1f, false},
                                    {"no width", 0.4f, 0.0f, 0.0f, false}};
    const HostImage source = test::random_host_image(64, 4, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run_function("kernel_exposure_threshold_mask", &source, 64, 4, [&](CommandEncoder& e) {
            e.set(c.threshold, 2);
            e.set(c.low, 3);
            e.set(c.high, 4);
            e.set(static_cast<std::uint32_t>(c.inverse), 5);
        });
        test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            return look::exposure_threshold_mask(source.at(x, y), c.threshold, c.low, c.high, c.inverse);
        });
    }
}

TEST_F(HalationKernelTest, BlackStaysBlack) {
    // A black frame with alpha 1 must come out black with alpha 1.
    const auto out = halation(halation_state(), test::flat_image(40, 30, {0.0f, 0.0f, 0.0f, 1.0f}));
    test::expect_pixels(out, 40, 30, 1e-6f, [](int, int) -> std::optional<rgba> {
        return rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
}

/// The light added around a white square in the middle of a black 65 x 65 frame, spread over
/// the frame's own rows.
State spot_state() {
    State state = halation_state();
    state.halation_options.basic_size = 65.0f;
    // Local diffusion at 60 and full opacity make the glow large enough to measure a few texels
    // out.
    state.halation_options.local_diffusion.value = 60.0f;
    state.halation_options.opacity.value = 100.0f;
    return state;
}

TEST_F(HalationKernelTest, ABrightSpotGlowsRedAndAlikeOnEverySide) {
    const HostImage source = test::spot_image(65, 65, 32, 32, 3);
    const auto out = halation(spot_state(), source);
    // The glow at a texel is the red that the halation adds over the source.
    const auto glow = [&](int x, int y) { return test::pixel(out, 65, x, y)[0] - source.at(x, y)[0]; };
    EXPECT_GT(glow(35, 32), 0.05f) << "the glow reaches beyond the spot";
    for (int d = 2; d <= 6; ++d) {
        SCOPED_TRACE(d);
        const float right = glow(32 + d, 32), left = glow(32 - d, 32), down = glow(32, 32 + d), up = glow(32, 32 - d);
        // The tolerance grows with the glow: 0.02 plus 15% of the right-hand value.
        const float tolerance = 0.02f + 0.15f * right;
        EXPECT_NEAR(left, right, tolerance);
        EXPECT_NEAR(up, right, tolerance);
        EXPECT_NEAR(down, right, tolerance);
        // Mostly red: green follows at a lower level, blue is not spread.
        const rgba c = test::pixel(out, 65, 32 + d, 32);
        EXPECT_GT(c[0], c[1]);
        // Blue is checked only from three texels out, where it must be exactly zero.
        if (d >= 3) {
            EXPECT_EQ(c[2], 0.0f);
        }
    }
    // The corner at (2, 2) must be left exactly as it was.
    EXPECT_NEAR(glow(2, 2), 0.0f, 1e-6f) << "nothing reaches the corners";
}

TEST_F(HalationKernelTest, NoOpacityLeavesTheFrameAsItIs) {
    State state = spot_state();
    state.halation_options.opacity.value = 0.0f;
    const HostImage source = test::random_host_image(48, 32, 21);
    // Exact equality: zero opacity adds nothing at any pixel.
    EXPECT_EQ(halation(state, source), source.pixels);
}

TEST_F(HalationKernelTest, MaskViewShowsTheAddedLightAloneWithTheSourcesAlpha) {
    HostImage source = test::spot_image(65, 65, 32, 32, 3);
    // Alpha is set to 0.5 so the check can tell that the mask view keeps the source's alpha.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 0.5f;
    const auto picture = halation(spot_state(), source);
    State mask_view = spot_state();
    mask_view.halation_options.mask_view.mode = true;
    const auto light = halation(mask_view, source);
    test::expect_pixels(light, 65, 65, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba p = test::pixel(picture, 65, x, y), in = source.at(x, y);
        // The mask view equals the picture minus the source, clamped to 0..1 per channel, with the
        // source's alpha.
        return rgba{look::clamp01(p[0] - in[0]), look::clamp01(p[1] - in[1]), look::clamp01(p[2] - in[2]), 0.5f};
    });
}

TEST_F(HalationKernelTest, AGateMaskConfinesTheGlowAndAOnePixelMaskIsNoMask) {
    const HostImage source = test::spot_image(65, 65, 32, 32, 3);
    const auto unmasked = halation(spot_state(), source);
    // A 1 x 1 gate of zeros acts as no mask, a 2 x 2 gate of ones passes the whole glow, and a 2 x
    // 2 gate of zeros blocks all of it.
    EXPECT_EQ(halation(spot_state(), source, false, test::filled_texture(queue(), 1, 1, 0.0f)), unmasked);
    EXPECT_EQ(halation(spot_state(), source, false, test::filled_texture(queue(), 2, 2, 1.0f)), unmasked);
    EXPECT_EQ(halation(spot_state(), source, false, test::filled_texture(queue(), 2, 2, 0.0f)), source.pixels);
}

TEST_F(HalationKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::spot_image(65, 65, 32, 32, 3);
    // In-place output must equal the pixels written to a separate destination.
    EXPECT_EQ(halation(spot_state(), source, true), halation(spot_state(), source));
}

TEST_F(HalationKernelTest, SmoothnessSoftensTheGlowWithoutBreakingIt) {
    State state = spot_state();
    state.halation_options.smoothness.value = 100.0f;
    const HostImage source = test::spot_image(65, 65, 32, 32, 3);
    const auto out = halation(state, source);
    // Every value must be finite before the glow itself is compared.
    for (const float v : out) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NE(out, halation(spot_state(), source));
    // Even at full smoothness the glow must still reach three texels out from the centre.
    EXPECT_GT(test::pixel(out, 65, 35, 32)[0], 0.005f);
}

TEST_F(HalationKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 4, 4, 0.5f);
    // process throws std::runtime_error when either the third or the fourth constructor argument
    // is null.
    EXPECT_THROW(HalationKernel(queue(), State{}, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(HalationKernel(queue(), State{}, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(HalationKernelTest, AUhdFrameAndItsHdHalfGiveTheSamePicture) {
    // Both work at 1080 rows with the same radii; only the layer pass's sampling differs.
    const HostImage uhd = test::high_contrast_card(3840, 2160);
    const HostImage hd = test::half_size(uhd);
    // The UHD result is halved to HD size so it can be compared with the HD run pixel for pixel.
    const auto from_uhd = test::half_size(HostImage{3840, 2160, halation(halation_state(), uhd)});
    const auto from_hd = halation(halation_state(), hd);
    const double difference = test::mean_difference(from_uhd.pixels, from_hd);
    EXPECT_LT(difference, 2e-3);
    // The halation must change the HD frame by more than three times the gap between the two runs.
    // This keeps the agreement from passing just because both runs change little.
    EXPECT_GT(test::mean_difference(hd.pixels, from_hd), 3.0 * difference);
}

} // namespace
} // namespace korvell
