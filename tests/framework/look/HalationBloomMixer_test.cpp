/*
 * Checks the pass that merges halation and bloom into one frame. It first checks a host truth
 * table, then the GPU kernel against that table for all sixteen flag settings. It then checks the
 * full mixer, whose expected halation and bloom inputs come from HalationKernel and
 * FilmBloomKernel run on the same frame. The last tests pin edge behaviour: with both effects off
 * the frame is copied, black stays black, one gate mask reaches both effects, in-place output
 * matches a separate destination, and a missing texture makes process throw.
 */
#include "framework/look/HalationBloomMixer.h"

#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationKernel.h"
#include "tests/framework/look/LookHostModels.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace korvell {
namespace {

using test::HostImage;
using test::rgba;
namespace look = test::look;

TEST(HalationBloomMixerTruthTable, TheHostModelFollowsTheRules) {
    // One pixel: source 0.2, halation picture 0.5 (added light 0.3), bloom light 0.4.
    const rgba in{0.2f, 0.2f, 0.2f, 0.5f}, bloom{0.4f, 0.4f, 0.4f, 1.0f}, halation{0.5f, 0.5f, 0.5f, 1.0f};
    // One row of the table: the flags in the host model's order (bloom, halation, bloom mask view,
    // halation mask view) and the red value the mix should give.
    struct rule {
        const char* name;
        look::MixerFlags flags;
        float expected;
    };
    // Worked values: bloom alone adds its 0.4 light to the 0.2 source for 0.6. Both effects add
    // the bloom's 0.4 to the 0.5 halation picture for 0.9. With both mask views the larger light
    // wins, 0.4 over the halation's 0.3.
    const rule rules[] = {
        {"neither: the source", {false, false, false, false}, 0.2f},
        {"halation: its picture", {false, true, false, false}, 0.5f},
        {"halation in mask view: its light", {false, true, false, true}, 0.3f},
        {"bloom: the source and its light", {true, false, false, false}, 0.6f},
        {"bloom in mask view: its light", {true, false, true, false}, 0.4f},
        {"both: the halation picture and the bloom light", {true, true, false, false}, 0.9f},
        {"both, halation mask view: the halation light alone", {true, true, false, true}, 0.3f},
        {"both, bloom mask view: the bloom light alone", {true, true, true, false}, 0.4f},
        {"both mask views: the larger light", {true, true, true, true}, 0.4f},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.name);
        const rgba out = look::halation_bloom_mix(in, bloom, halation, r.flags);
        EXPECT_NEAR(out[0], r.expected, 1e-6f);
        // Every rule keeps the source's alpha of 0.5, even where the colour comes from the bloom
        // or halation pixels, whose alpha is 1.
        EXPECT_EQ(out[3], 0.5f) << "the source's alpha";
    }
}

class HalationBloomMixerTest : public test::LookKernelTest {};

TEST_F(HalationBloomMixerTest, KernelFollowsTheTruthTableForEveryFlagCombination) {
    const HostImage source = test::random_host_image(64, 4, 51);
    const HostImage bloom = test::random_host_image(64, 4, 52);
    // The halation picture may run past 1, up to 1.5, as a glowing frame can.
    const HostImage halation = test::random_host_image(64, 4, 53, 0.0f, 1.5f);
    const auto bloom_texture = texture(bloom), halation_texture = texture(halation);
    // Bit 0 is bloom, bit 1 halation, bit 2 bloom mask view and bit 3 halation mask view, so bits
    // 0 to 15 cover every combination exactly once.
    for (unsigned bits = 0; bits < 16; ++bits) {
        const look::MixerFlags flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        SCOPED_TRACE("flags " + std::to_string(bits));
        const auto out = run_function("kernel_halation_bloom_mixer", &source, 64, 4, [&](CommandEncoder& e) {
            // Slots 2 to 7 keep this order: the two textures, then the four flags as 32-bit
            // integers.
            e.set(bloom_texture, 2);
            e.set(halation_texture, 3);
            e.set(static_cast<std::uint32_t>(flags.bloom), 4);
            e.set(static_cast<std::uint32_t>(flags.halation), 5);
            e.set(static_cast<std::uint32_t>(flags.bloom_mask_mode), 6);
            e.set(static_cast<std::uint32_t>(flags.halation_mask_mode), 7);
        });
        test::expect_pixels(out, 64, 4, 1e-6f, [&](int x, int y) -> std::optional<rgba> {
            return look::halation_bloom_mix(source.at(x, y), bloom.at(x, y), halation.at(x, y), flags);
        });
    }
}

/// Halation and bloom over the frame's own rows, so a white spot in a 65 x 65 frame glows.
State spot_state(bool halation, bool bloom, bool halation_mask_view, bool bloom_mask_view) {
    State state;
    state.halation_options.enabled = halation;
    state.halation_options.basic_size = 65.0f;
    state.halation_options.mask_view.mode = halation_mask_view;
    state.bloom_options.enabled = bloom;
    state.bloom_options.basic_size = 65.0f;
    state.bloom_options.lights_mask_level.value = 0.0f;
    state.bloom_options.mask_view.mode = bloom_mask_view;
    return state;
}

TEST_F(HalationBloomMixerTest, MergesTheTwoEffectsComputedFromTheSameFrame) {
    HostImage source = test::spot_image(65, 65, 32, 32, 5, 0.95f);
    // Every pixel gets alpha 0.75, so each row also checks that the source's alpha survives the
    // mix.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 0.75f;
    // Each effect alone, as the mixer runs them: halation as a picture, bloom as its light.
    HalationKernel halation_kernel(queue(), spot_state(true, true, false, false), nullptr, nullptr, false, "");
    const HostImage halation{65, 65, run_kernel(halation_kernel, source)};
    // The bloom mask view is on here, so this run yields the bloom's light alone rather than bloom
    // over the frame.
    FilmBloomKernel bloom_kernel(queue(), spot_state(true, true, false, true), nullptr, nullptr, false, "");
    const HostImage bloom{65, 65, run_kernel(bloom_kernel, source)};

    struct row {
        const char* name;
        bool halation, bloom, halation_mask_view, bloom_mask_view;
    };
    const row rows[] = {
        {"halation alone", true, false, false, false},
        {"halation alone in mask view", true, false, true, false},
        {"bloom alone", false, true, false, false},
        {"bloom alone in mask view", false, true, false, true},
        {"both", true, true, false, false},
        {"both, halation mask view", true, true, true, false},
        {"both mask views", true, true, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row builds its own mixer, so its flags come only from that row's state.
        HalationBloomMixer mixer(queue(), spot_state(r.halation, r.bloom, r.halation_mask_view, r.bloom_mask_view),
                                 nullptr, nullptr, false, "");
        const auto out = run_kernel(mixer, source);
        // The bloom's light reaches the merge through a half-float texture, the halation
        // picture in the frame's own format.
        test::expect_pixels(out, 65, 65, r.bloom ? 2e-3f : 1e-6f, [&](int x, int y) -> std::optional<rgba> {
            return look::halation_bloom_mix(source.at(x, y), bloom.at(x, y), halation.at(x, y),
                                            {r.bloom, r.halation, r.bloom_mask_view, r.halation_mask_view});
        });
    }
}

TEST_F(HalationBloomMixerTest, WithBothEffectsOffTheFrameIsCopied) {
    const HostImage source = test::random_host_image(40, 30, 54, -0.5f, 2.0f);
    HalationBloomMixer mixer(queue(), spot_state(false, false, true, true), nullptr, nullptr, false, "");
    // Exact equality: with both effects off the pixels pass through unchanged even with both mask
    // views on, both to a separate destination and in place.
    EXPECT_EQ(run_kernel(mixer, source), source.pixels);
    EXPECT_EQ(run_kernel(mixer, source, true), source.pixels);
}

TEST_F(HalationBloomMixerTest, BlackStaysBlack) {
    HalationBloomMixer mixer(queue(), spot_state(true, true, false, false), nullptr, nullptr, false, "");
    // A black frame with alpha 1 must come out black with alpha 1 when both effects are on.
    const auto out = run_kernel(mixer, test::flat_image(40, 30, {0.0f, 0.0f, 0.0f, 1.0f}));
    test::expect_pixels(out, 40, 30, 1e-6f, [](int, int) -> std::optional<rgba> {
        return rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
}

TEST_F(HalationBloomMixerTest, HandsItsGateMaskToBothEffects) {
    const HostImage source = test::spot_image(65, 65, 32, 32, 5);
    HalationBloomMixer mixer(queue(), spot_state(true, true, false, false), nullptr, nullptr, false, "");
    // The gate is a 2 x 2 texture of zeros. The halation tests show that a 1 x 1 texture counts as
    // no mask, which is why this gate is larger.
    mixer.assign_overscan_mask(test::filled_texture(queue(), 2, 2, 0.0f));
    // No light is added anywhere.
    EXPECT_EQ(run_kernel(mixer, source), source.pixels);
}

TEST_F(HalationBloomMixerTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::spot_image(65, 65, 32, 32, 5);
    HalationBloomMixer mixer(queue(), spot_state(true, true, false, false), nullptr, nullptr, false, "");
    // A third argument of true runs the mixer in place. Its pixels must equal those written to a
    // separate destination.
    EXPECT_EQ(run_kernel(mixer, source, true), run_kernel(mixer, source));
}

TEST_F(HalationBloomMixerTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 4, 4, 0.5f);
    // process throws std::runtime_error when either the third or the fourth constructor argument
    // is null.
    EXPECT_THROW(HalationBloomMixer(queue(), State{}, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(HalationBloomMixer(queue(), State{}, nullptr, texture, false, "").process(), std::runtime_error);
}

} // namespace
} // namespace korvell
