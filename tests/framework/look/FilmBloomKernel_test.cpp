/*
 * Checks FilmBloomKernel and its parts against expectations. The static settings() turns a State
 * and a texture description, with an optional region, into working size, emitter options, spread
 * radius and edge settings; those are checked without a GPU. Single GPU functions of the emitter
 * and blender are run through run_function with explicit argument slots and compared with host
 * models. FilmBloomEmitterKernel and FilmBloomInverseMask are then tested on their own. Last, the
 * whole bloom runs on synthetic frames to check symmetry, mask view, saturation, gate masks,
 * in-place runs, errors and independence from resolution.
 */
#include "framework/look/FilmBloomKernel.h"

#include "framework/look/FilmBloomEmitterKernel.h"
#include "framework/look/FilmBloomInverseMask.h"
#include "tests/framework/look/LookFrames.h"
#include "tests/framework/look/LookHostModels.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::HostImage;
using test::rgba;
namespace look = test::look;

// Only turns bloom on; every other option keeps its State default.
State bloom_state() {
    State state;
    state.bloom_options.enabled = true;
    return state;
}

class FilmBloomKernelTest : public test::LookKernelTest {
protected:
    // The kernel is built without textures; run_kernel supplies them, with in_place using one
    // texture for both. A null gate leaves the kernel without an overscan mask.
    std::vector<float> bloom(const State& state, const HostImage& source, bool in_place = false,
                             const std::shared_ptr<TextureHolder>& gate = nullptr) {
        FilmBloomKernel kernel(queue(), state, nullptr, nullptr, false, "");
        kernel.assign_overscan_mask(gate);
        return run_kernel(kernel, source, in_place);
    }

    std::vector<float> emit(const FilmBloomEmitterKernel::Options& options, const HostImage& source) {
        FilmBloomEmitterKernel kernel(queue(), options, nullptr, nullptr, false, "");
        return run_kernel(kernel, source);
    }
};

TEST(FilmBloomKernelSettings, WorkingSizeEmitterAndSpread) {
    struct settings_case {
        const char* name;
        int width, height;
        std::uint64_t working_width, working_height;
    };
    // Frames of more than 1080 rows are brought down to 1920 × 1080, while 1080 and 540 rows keep
    // their size. The emitter values and radii are the same in every case.
    const settings_case cases[] = {{"HD", 1920, 1080, 1920, 1080},
                                   {"UHD", 3840, 2160, 1920, 1080},
                                   {"540 rows keep their size", 960, 540, 960, 540}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = FilmBloomKernel::settings(
            State{}, test::desc_2d(static_cast<std::size_t>(c.width), static_cast<std::size_t>(c.height)), nullptr);
        EXPECT_EQ(s.working.width, c.working_width);
        EXPECT_EQ(s.working.height, c.working_height);
        EXPECT_FLOAT_EQ(s.emitter.upper_threshold, 0.6f);
        EXPECT_FLOAT_EQ(s.emitter.diffusion_radius, 8.4f);
        EXPECT_FLOAT_EQ(s.emitter.brightness, 0.55f);
        EXPECT_FLOAT_EQ(s.emitter.inverse_mask_radius, 268.8f);
        EXPECT_FLOAT_EQ(s.emitter.falloff, 0.3f);
        EXPECT_FLOAT_EQ(s.spread_radius, 25.2f);
        EXPECT_FLOAT_EQ(s.edges.details, 0.5f);
        EXPECT_FLOAT_EQ(s.edges.blur_radius, 5.0f);
        EXPECT_FLOAT_EQ(s.edges.radius, 4.0f);
        EXPECT_FLOAT_EQ(s.edges.edge_strength, 2.0f);
    }
}

TEST(FilmBloomKernelSettings, ThresholdsFromTheUpperValue) {
    struct threshold_case {
        float upper_value, threshold;
    };
    // All three cases fit threshold = 1 − upper_value / 200. For example, 80 gives 1 − 0.4 = 0.6,
    // the threshold the default State yields above.
    for (const auto& c : {threshold_case{100.0f, 0.5f}, threshold_case{0.0f, 1.0f}, threshold_case{80.0f, 0.6f}}) {
        SCOPED_TRACE(c.upper_value);
        State state;
        state.bloom_options.bloom.thresholds.upper_value = c.upper_value;
        EXPECT_FLOAT_EQ(FilmBloomKernel::settings(state, test::desc_2d(64, 4), nullptr).emitter.upper_threshold,
                        c.threshold);
    }
}

TEST(FilmBloomKernelSettings, ARegionScalesTheWorkingCopy) {
    // k = (1080 / 2160) x (i.y / o.y) x s.y = 0.5 x 2 x 0.5.
    const Kernel::Region region{0.0f, 0.0f, 1.0f, 0.5f, 2.0f, 2.0f, 1.0f, 1.0f};
    const auto s = FilmBloomKernel::settings(State{}, test::desc_2d(3840, 2160), &region);
    EXPECT_EQ(s.working.width, 1920u);
    EXPECT_EQ(s.working.height, 1080u);
    // The same region with its last two fields zero must not divide by zero, and the working
    // height stays 2160.
    const Kernel::Region broken{0.0f, 0.0f, 1.0f, 0.5f, 2.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_EQ(FilmBloomKernel::settings(State{}, test::desc_2d(3840, 2160), &broken).working.height, 2160u)
        << "a region that divides by nothing keeps the frame's size";
}

TEST_F(FilmBloomKernelTest, EmitterFunctionsMatchTheHostModels) {
    const HostImage source = test::random_host_image(64, 4, 31, -0.1f, 1.3f);
    const HostImage other = test::random_host_image(32, 2, 32, -0.2f, 1.4f);
    // other is 32 × 2 and is sampled at the frame's 64 × 4, which exercises resampling of the
    // second texture.
    const auto other_texture = texture(other);
    struct function_case {
        const char* name;
        const char* kernel;
        std::function<void(CommandEncoder&)> arguments;
        std::function<rgba(int, int)> model;
    };
    // Each case names a device function, sets its arguments from slot 2 on, and gives the host
    // model for one pixel.
    const function_case cases[] = {
        {"threshold", "kernel_glowUpperThreshold",
         [](CommandEncoder& e) {
             e.set(0.6f, 2);
             e.set(0.3f, 3);
         },
         [&](int x, int y) { return look::glow_upper_threshold(source.at(x, y), 0.6f, 0.3f); }},
        {"threshold, full falloff", "kernel_glowUpperThreshold",
         [](CommandEncoder& e) {
             e.set(0.5f, 2);
             e.set(1.0f, 3);
         },
         [&](int x, int y) { return look::glow_upper_threshold(source.at(x, y), 0.5f, 1.0f); }},
        {"reversed", "kernel_glowReveresedEdges", [](CommandEncoder& e) { e.set(std::uint32_t{1}, 2); },
         [&](int x, int y) { return look::glow_reversed(source.at(x, y), true); }},
        {"not reversed", "kernel_glowReveresedEdges", [](CommandEncoder& e) { e.set(std::uint32_t{0}, 2); },
         [&](int x, int y) { return source.at(x, y); }},
        {"brightness", "kernel_glowBrightness", [](CommandEncoder& e) { e.set(1.375f, 2); },
         [&](int x, int y) { return look::glow_brightness(source.at(x, y), 1.375f); }},
        {"inverse mask", "kernel_glowBlendInverseMask", [&](CommandEncoder& e) { e.set(other_texture, 2); },
         [&](int x, int y) { return look::glow_blend_inverse(source.at(x, y), look::sample(other, 64, 4, x, y)); }},
        {"edge mask", "kernel_glowMaskBlender", [&](CommandEncoder& e) { e.set(other_texture, 2); },
         [&](int x, int y) { return look::glow_mask_blend(source.at(x, y), look::sample(other, 64, 4, x, y)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run_function(c.kernel, &source, 64, 4, c.arguments);
        test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> { return c.model(x, y); });
    }
}

TEST_F(FilmBloomKernelTest, APixelExactlyAtTheThresholdEmitsFully) {
    const float grey = 0.6f;
    const HostImage source = test::flat_image(4, 2, {grey, grey, grey, 1.0f});
    const float luma = look::luma(source.at(0, 0));
    // The threshold is set to the pixel's own luma with full falloff, and the output must then
    // equal the source exactly.
    const auto out = run_function("kernel_glowUpperThreshold", &source, 4, 2, [&](CommandEncoder& e) {
        e.set(luma, 2);
        e.set(1.0f, 3);
    });
    EXPECT_EQ(out, source.pixels);
}

TEST_F(FilmBloomKernelTest, BlenderMatchesTheHostModel) {
    struct blender_case {
        const char* name;
        look::BlenderArgs args;
        float low, high;
    };
    // The argument fields are, in order, mask view, lights mask level, impact and saturation, as
    // the slots 4 to 7 below use them.
    const blender_case cases[] = {
        {"defaults", {false, 1.0f, 0.6f, 1.0f}, 0.0f, 1.0f},
        {"mask view", {true, 1.0f, 0.6f, 1.0f}, 0.0f, 1.0f},
        {"no lights mask", {false, 0.0f, 1.0f, 1.0f}, 0.0f, 1.0f},
        {"no saturation", {true, 0.5f, 1.0f, 0.0f}, 0.0f, 1.0f},
        {"no impact", {false, 1.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
        {"negative luma stays a number", {false, 1.0f, 0.6f, 0.5f}, -0.6f, 0.3f},
    };
    // A width of 61 leaves each row with three full groups of sixteen and a tail of 13.
    constexpr int width = 61, height = 5;
    const HostImage blurred = test::random_host_image(32, 2, 33, 0.0f, 1.5f);
    const HostImage mask = test::random_host_image(32, 2, 34, 0.0f, 1.2f);
    const auto blurred_texture = texture(blurred), mask_texture = texture(mask);
    // A 1 × 1 black gate is passed as "no gate", the same way the full bloom treats a one-pixel
    // mask.
    const auto no_gate = test::filled_texture(queue(), 1, 1, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows that end in a partial work item of sixteen lanes.
        const HostImage source = test::random_host_image(width, height, 35, c.low, c.high);
        const auto source_texture = texture(source);
        // Argument 0 is the spread light, the frame is argument 2.
        const auto out = run_function("kernel_glowBlender", &blurred, width, height, [&](CommandEncoder& e) {
            e.set(source_texture, 2);
            e.set(mask_texture, 3);
            e.set(static_cast<std::uint32_t>(c.args.mode), 4);
            e.set(c.args.lights_mask_level, 5);
            e.set(c.args.impact, 6);
            e.set(c.args.saturation, 7);
            e.set(no_gate, 8);
        });
        // NaN is ruled out before the comparison, because a NaN would otherwise surface only as a
        // confusing mismatch.
        for (const float v : out) ASSERT_FALSE(std::isnan(v));
        test::expect_pixels(out, width, height, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            return look::glow_blender(look::sample(blurred, width, height, x, y), source.at(x, y),
                                      look::sample(mask, width, height, x, y), c.args);
        });
    }
}

TEST_F(FilmBloomKernelTest, BlenderWeighsTheLightByAGateMaskLargerThanOnePixel) {
    const HostImage blurred = test::random_host_image(64, 4, 36);
    const HostImage source = test::random_host_image(64, 4, 37, 0.0f, 0.5f);
    const HostImage gate = test::random_host_image(16, 2, 38);
    const auto source_texture = texture(source), gate_texture = texture(gate);
    // The lights mask is all ones, so only the 16 × 2 gate, sampled up to 64 × 4, weights the
    // light.
    const auto mask = test::filled_texture(queue(), 64, 4, 1.0f);
    const look::BlenderArgs args{true, 1.0f, 1.0f, 1.0f};
    const auto out = run_function("kernel_glowBlender", &blurred, 64, 4, [&](CommandEncoder& e) {
        e.set(source_texture, 2);
        e.set(mask, 3);
        e.set(std::uint32_t{1}, 4);
        e.set(args.lights_mask_level, 5);
        e.set(args.impact, 6);
        e.set(args.saturation, 7);
        e.set(gate_texture, 8);
    });
    test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba weight = look::sample(gate, 64, 4, x, y);
        return look::glow_blender(blurred.at(x, y), source.at(x, y), {1, 1, 1, 1}, args, &weight);
    });
}

TEST_F(FilmBloomKernelTest, EmitterWithoutBlursIsThresholdBrightnessAndInverseMaskPerPixel) {
    // With both radii 0 the blurs copy, so the emitter's passes can be followed pixel by pixel.
    const HostImage source = test::random_host_image(48, 8, 39);
    // Fields in order: upper threshold 0.55, diffusion radius 0, brightness 0.4, inverse mask
    // radius 0, falloff 0.3. The model scales brightness by 2.5, so 0.4 becomes 1.0.
    const FilmBloomEmitterKernel::Options options{0.55f, 0.0f, 0.4f, 0.0f, 0.3f};
    const auto out = emit(options, source);
    test::expect_pixels(out, 48, 8, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba light = look::glow_upper_threshold(source.at(x, y), options.upper_threshold, options.falloff);
        // The inverse mask is built from the thresholded light, not from the source.
        return look::glow_blend_inverse(look::glow_brightness(light, options.brightness * 2.5f),
                                        look::glow_reversed(light, true));
    });
}

TEST_F(FilmBloomKernelTest, EmitterEdgeCases) {
    const HostImage source = test::random_host_image(48, 8, 40);
    const FilmBloomEmitterKernel::Options plain{0.6f, 0.0f, 0.0f, 0.0f, 0.0f};
    {
        SCOPED_TRACE("no falloff and no brightness: the light is the source weighted by its inverse");
        const auto out = emit(plain, source);
        test::expect_pixels(out, 48, 8, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
            return look::glow_blend_inverse(source.at(x, y), look::glow_reversed(source.at(x, y), true));
        });
    }
    {
        SCOPED_TRACE("an all-white frame has a black inverse mask, so it emits nothing");
        FilmBloomEmitterKernel::Options options = plain;
        // With the blur radii set and brightness on, a white frame must come out black. The looser
        // 1e-3 tolerance allows for the blurs.
        options.diffusion_radius = 8.4f;
        options.inverse_mask_radius = 40.0f;
        options.brightness = 0.55f;
        const auto out = emit(options, test::flat_image(48, 8, {1.0f, 1.0f, 1.0f, 1.0f}));
        test::expect_pixels(out, 48, 8, 1e-3f, [](int, int) -> std::optional<rgba> {
            return rgba{0.0f, 0.0f, 0.0f, 1.0f};
        });
    }
}

TEST_F(FilmBloomKernelTest, EmitterRemakesItsInverseMaskForASourceOfAnotherDescription) {
    // The kernel is built around an 8 × 4 source but run on 24 × 6. The output can match the model
    // only if the inverse mask is rebuilt at the new size.
    FilmBloomEmitterKernel kernel(queue(), {0.6f, 0.0f, 0.0f, 0.0f, 0.3f},
                                  upload(queue(), test::random_host_image(8, 4, 41)), nullptr, false, "");
    const HostImage source = test::random_host_image(24, 6, 42);
    const auto out = run_kernel(kernel, source);
    test::expect_pixels(out, 24, 6, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba light = look::glow_upper_threshold(source.at(x, y), 0.6f, 0.3f);
        return look::glow_blend_inverse(light, look::glow_reversed(light, true));
    });
}

TEST_F(FilmBloomKernelTest, InverseMaskIsTheBlurredInverse) {
    const HostImage source = test::random_host_image(16, 4, 43);
    // The output starts at 7 everywhere, so an unwritten texel fails. A radius of 0 makes the mask
    // the plain reversed source, and a null output must throw from process.
    const auto input = texture(source), output = test::filled_texture(queue(), 16, 4, 7.0f);
    FilmBloomInverseMask(queue(), 0.0f, input, output).process();
    test::expect_pixels(test::download(output), 16, 4, 1e-6f, [&](int x, int y) -> std::optional<rgba> {
        return look::glow_reversed(source.at(x, y), true);
    });
    EXPECT_THROW(FilmBloomInverseMask(queue(), 1.0f, input, nullptr).process(), std::runtime_error);
}

TEST_F(FilmBloomKernelTest, BlackStaysBlack) {
    // All of the bloom's passes run here with default options, and a black frame must still stay
    // black.
    const auto out = bloom(bloom_state(), test::flat_image(40, 30, {0.0f, 0.0f, 0.0f, 1.0f}));
    test::expect_pixels(out, 40, 30, 1e-6f, [](int, int) -> std::optional<rgba> {
        return rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
}

/// Bloom over the frame's own rows with the lights mask off, so a white spot glows.
State spot_state() {
    State state = bloom_state();
    state.bloom_options.basic_size = 129.0f;
    state.bloom_options.lights_mask_level.value = 0.0f;
    state.bloom_options.impact.value = 100.0f;
    return state;
}

TEST_F(FilmBloomKernelTest, ABrightSpotGlowsAlikeOnEverySide) {
    const HostImage source = test::spot_image(129, 129, 64, 64, 5);
    const auto out = bloom(spot_state(), source);
    // Glow is measured as the green channel added to the source.
    const auto glow = [&](int x, int y) { return test::pixel(out, 129, x, y)[1] - source.at(x, y)[1]; };
    EXPECT_GT(glow(70, 64), 0.02f) << "the glow reaches beyond the spot";
    for (int d = 4; d <= 24; d += 4) {
        SCOPED_TRACE(d);
        const float right = glow(64 + d, 64), left = glow(64 - d, 64), down = glow(64, 64 + d), up = glow(64, 64 - d);
        // The box-average working copy lies a pixel down and right of the frame, and every blur
        // pass samples a tenth of a pixel off centre: the glow leans that way a little.
        const float tolerance = 0.002f + 0.25f * right;
        EXPECT_NEAR(left, right, tolerance);
        EXPECT_NEAR(up, right, tolerance);
        EXPECT_NEAR(down, right, tolerance);
        // White light stays grey.
        const rgba c = test::pixel(out, 129, 64 + d, 64);
        EXPECT_NEAR(c[0], c[1], 1e-4f);
        EXPECT_NEAR(c[2], c[1], 1e-4f);
    }
}

TEST_F(FilmBloomKernelTest, NoImpactLeavesTheFrameAsItIs) {
    State state = spot_state();
    state.bloom_options.impact.value = 0.0f;
    const HostImage source = test::random_host_image(48, 32, 44);
    // With impact 0 the output must equal the source exactly, bit for bit.
    EXPECT_EQ(bloom(state, source), source.pixels);
}

TEST_F(FilmBloomKernelTest, MaskViewShowsTheAddedLightAloneWithTheSourcesAlpha) {
    HostImage source = test::spot_image(129, 129, 64, 64, 5, 0.9f);
    // Alpha is set to 0.5 everywhere to check that mask view passes the source's alpha rather than
    // writing 1.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 0.5f;
    const auto picture = bloom(spot_state(), source);
    State mask_view = spot_state();
    mask_view.bloom_options.mask_view.mode = true;
    const auto light = bloom(mask_view, source);
    test::expect_pixels(light, 129, 129, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba p = test::pixel(picture, 129, x, y), in = source.at(x, y);
        // In mask view each colour channel must equal what the normal picture added to the source.
        return rgba{p[0] - in[0], p[1] - in[1], p[2] - in[2], 0.5f};
    });
}

TEST_F(FilmBloomKernelTest, WithoutSaturationTheAddedLightIsGrey) {
    State state = spot_state();
    state.bloom_options.saturation.value = 0.0f;
    state.bloom_options.mask_view.mode = true;
    HostImage source = test::spot_image(129, 129, 64, 64, 9);
    // Blue is zeroed so the spot is coloured; with saturation 0 the light added across columns 56
    // to 79 must still be grey.
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) source.pixels[i + 2] = 0.0f;
    const auto light = bloom(state, source);
    for (int x = 56; x < 80; ++x) {
        const rgba c = test::pixel(light, 129, x, 64);
        EXPECT_NEAR(c[0], c[1], 1e-5f) << x;
        EXPECT_NEAR(c[2], c[1], 1e-5f) << x;
    }
}

TEST_F(FilmBloomKernelTest, AGateMaskConfinesTheGlowAndAOnePixelMaskIsNoMask) {
    const HostImage source = test::spot_image(129, 129, 64, 64, 5);
    const auto unmasked = bloom(spot_state(), source);
    // A one-pixel gate, even a black one, counts as no gate, and so does an all-white 2 × 2 gate.
    // An all-black 2 × 2 gate removes the glow and leaves the source exactly.
    EXPECT_EQ(bloom(spot_state(), source, false, test::filled_texture(queue(), 1, 1, 0.0f)), unmasked);
    EXPECT_EQ(bloom(spot_state(), source, false, test::filled_texture(queue(), 2, 2, 1.0f)), unmasked);
    EXPECT_EQ(bloom(spot_state(), source, false, test::filled_texture(queue(), 2, 2, 0.0f)), source.pixels);
}

TEST_F(FilmBloomKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::spot_image(129, 129, 64, 64, 5);
    EXPECT_EQ(bloom(spot_state(), source, true), bloom(spot_state(), source));
}

TEST_F(FilmBloomKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 4, 4, 0.5f);
    // Either missing texture must make process throw.
    EXPECT_THROW(FilmBloomKernel(queue(), State{}, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(FilmBloomKernel(queue(), State{}, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(FilmBloomKernelTest, AUhdFrameAndItsHdHalfGiveTheSamePicture) {
    // Both work at 1080 rows with the same radii; only the resampling and the final blend's
    // sampling differ.
    const HostImage uhd = test::high_contrast_card(3840, 2160);
    const HostImage hd = test::half_size(uhd);
    const auto from_uhd = test::half_size(HostImage{3840, 2160, bloom(bloom_state(), uhd)});
    const auto from_hd = bloom(bloom_state(), hd);
    // The UHD result halved must match the HD result within a mean of 3e-3. The bloom's own change
    // to the HD frame must be at least three times that difference, so the agreement cannot come
    // from the bloom doing almost nothing.
    const double difference = test::mean_difference(from_uhd.pixels, from_hd);
    EXPECT_LT(difference, 3e-3);
    EXPECT_GT(test::mean_difference(hd.pixels, from_hd), 3.0 * difference);
}

} // namespace
} // namespace korvell
