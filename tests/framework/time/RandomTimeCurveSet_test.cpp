/*
 * Checks how RandomTimeCurveSet::apply_to_state drives print exposure, contrast and colour head,
 * the gate weave and the damage amount factors from random time curves. Expected values are
 * rebuilt with ReferenceDraws on the engine's seed. The tests skip and take draws in the same
 * order the set's curves build their tables, so each skip count must match exactly the draws those
 * curves use. Each second-call value is the anchor moved a third of the way toward the first key
 * and then scaled by the effect's strength.
 */
#include "framework/time/RandomTimeCurveSet.h"

#include "core/StateJson.h"
#include "core/states/Ranges.h"
#include "framework/time/TimeCurveEngine.h"
#include "tests/framework/time/ReferenceDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace korvell {
namespace {

using test::ReferenceDraws;

// The one seed for both the shared engine in SetUp and the `draws` member, so the n-th reference
// draw matches the engine's n-th draw.
constexpr std::uint32_t seed = 77;
/// Breath and weave curves of the default records: period 3, length 24, keys at slots 3 .. 72.
constexpr int keys_per_table = 24;
// The weight of call 1 of a period-3 curve: call k lies k/3 of the way from slot 0 to slot 3.
constexpr float third = 1.0f / 3.0f;

/// The value of a default breath or weave curve on its second call: a third of the way from the
/// anchor 0 to its first key.
float second_value(float first_key) { return 0.0f + (first_key - 0.0f) * third; }

// `set` starts each test with no curves advanced. SetUp reseeds the shared engine, so earlier
// tests' draws don't shift the sequence that `draws` replays.
class RandomTimeCurveSetTest : public ::testing::Test {
protected:
    void SetUp() override { seed_time_curve_engine(seed); }

    RandomTimeCurveSet set;
    ReferenceDraws draws{seed};
};

TEST_F(RandomTimeCurveSetTest, BreathAndPrintOffGiveTheDefaultsAndLeaveTheCurvesAlone) {
    State state;
    state.film_breath.enabled = false;
    state.print_options.enabled = false;
    state.print_options.exposure = 0.7f;
    state.print_options.tonal_contrast.value = 12.0f;
    state.print_options.color_head.yellow.value = 9.0f;
    set.apply_to_state(state);
    const State defaults;
    EXPECT_EQ(state.print_options.exposure, defaults.print_options.exposure);
    EXPECT_EQ(state.print_options.tonal_contrast.value, defaults.print_options.tonal_contrast.value);
    EXPECT_EQ(state.print_options.color_head, defaults.print_options.color_head);

    // Those curves were made but not advanced: switched on now, they start at their anchor.
    state.film_breath.enabled = true;
    // Print is still off but breath is now on, so each value becomes curve value times impact. The
    // user's 0.7, 12 and 9 are not kept either time.
    set.apply_to_state(state);
    EXPECT_EQ(state.print_options.exposure, 0.0f);
    EXPECT_EQ(state.print_options.tonal_contrast.value, 0.0f);
    EXPECT_EQ(state.print_options.color_head.yellow.value, 0.0f);
}

TEST_F(RandomTimeCurveSetTest, BreathWithoutPrintWritesTheCurveValuesTimesImpact) {
    State state;
    state.film_breath.enabled = true;
    // The expected values below are each multiplied by 0.5.
    state.film_breath.impact.value = 50.0f; // strength 0.5
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    state.print_options.exposure = 0.3f;
    state.print_options.color_head.cyan.value = 20.0f;
    set.apply_to_state(state);
    for (const float value : {state.print_options.exposure, state.print_options.tonal_contrast.value,
                              state.print_options.color_head.yellow.value, state.print_options.color_head.magenta.value,
                              state.print_options.color_head.cyan.value})
        EXPECT_EQ(value, 0.0f) << "the curves start at the anchor 0";

    // First calls drew the tables in the order the curves advanced: exposure, contrast, yellow,
    // magenta, cyan, then the three weave curves. Defaults: +-0.02, +-0.4 and +-0.5.
    const float exposure = interpolate_range(state.film_breath.exposure.impact);
    const float contrast = interpolate_range(state.film_breath.contrast.impact);
    const float colour = interpolate_range(state.film_breath.color.impact);
    EXPECT_FLOAT_EQ(exposure, 0.02f);
    EXPECT_FLOAT_EQ(contrast, 0.4f);
    EXPECT_FLOAT_EQ(colour, 0.5f);
    // Each table has 24 draws. Take a curve's first key, then skip its other 23 to reach the next
    // table. Draw 0 is the exposure key, 24 the contrast key, and 48, 72 and 96 the yellow,
    // magenta and cyan keys.
    const float exposure_key = draws.draw(-exposure, exposure);
    draws.skip(keys_per_table - 1);
    const float contrast_key = draws.draw(-contrast, contrast);
    draws.skip(keys_per_table - 1);
    float colour_keys[3];
    for (float& key : colour_keys) {
        key = draws.draw(-colour, colour);
        draws.skip(keys_per_table - 1);
    }
    // On the second call each value is second_value(key) * 0.5. A key of 0.015 gives 0.005, then
    // 0.0025.
    set.apply_to_state(state);
    EXPECT_EQ(state.print_options.exposure, second_value(exposure_key) * 0.5f);
    EXPECT_EQ(state.print_options.tonal_contrast.value, second_value(contrast_key) * 0.5f);
    EXPECT_EQ(state.print_options.color_head.yellow.value, second_value(colour_keys[0]) * 0.5f);
    EXPECT_EQ(state.print_options.color_head.magenta.value, second_value(colour_keys[1]) * 0.5f);
    EXPECT_EQ(state.print_options.color_head.cyan.value, second_value(colour_keys[2]) * 0.5f);
}

// With print and the colour head on, curve values are added to the user's values instead of
// replacing them.
TEST_F(RandomTimeCurveSetTest, PrintAndColourHeadOnAddToTheUsersValues) {
    State state;
    state.film_breath.enabled = false; // strength 0: the user's values stay, the curves advance
    state.print_options.enabled = true;
    state.print_options.color_head.enabled = true;
    state.print_options.exposure = 0.3f;
    state.print_options.color_head.magenta.value = 7.0f;
    set.apply_to_state(state);
    EXPECT_EQ(state.print_options.exposure, 0.3f);
    EXPECT_EQ(state.print_options.color_head.magenta.value, 7.0f);

    // The same half-widths as in the test above, read back from the defaults.
    const float exposure = interpolate_range(state.film_breath.exposure.impact);
    const float colour = interpolate_range(state.film_breath.color.impact);
    const float exposure_key = draws.draw(-exposure, exposure);
    // The 23 exposure draws after its first key, plus the whole contrast table.
    draws.skip(keys_per_table - 1 + keys_per_table); // and the contrast table
    // The whole yellow table is skipped, so the next draw is magenta's first key.
    draws.skip(keys_per_table);                      // yellow
    const float magenta_key = draws.draw(-colour, colour);
    // The expected sums carry no factor, so the default impact acts as full strength here.
    state.film_breath.enabled = true;
    set.apply_to_state(state);
    EXPECT_EQ(state.print_options.exposure, 0.3f + second_value(exposure_key));
    EXPECT_EQ(state.print_options.color_head.magenta.value, 7.0f + second_value(magenta_key));
}

// With the weave on, the first call leaves translation and angle at the anchor 0. Auto zoom still
// shrinks the scale for the full translation range.
TEST_F(RandomTimeCurveSetTest, GateWeaveTranslatesRotatesAndZooms) {
    State state;
    state.gate_weave.enabled = true;
    set.apply_to_state(state);
    // Defaults: translation +-0.00025, rotation +-0.0005; full impact and opacity.
    const float zoom = 1.0f / (1.0f + std::sqrt(0.00025f));
    // 1 / (1 + sqrt(0.00025)) = 1 / (1 + 0.0158) ≈ 0.9844.
    EXPECT_FLOAT_EQ(state.gate_weave.scale, zoom);
    EXPECT_NEAR(state.gate_weave.scale, 0.9844f, 1e-4f);
    EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
    EXPECT_EQ(state.gate_weave.angle, 0.0f);

    // Print on, breath off, colour head off: exposure and contrast drew tables, the colours did not.
    const float translate = interpolate_range(state.gate_weave.translate_curve_x.impact);
    const float rotate = interpolate_range(state.gate_weave.rotate.impact);
    // On the first call the exposure and contrast curves built tables before the weave, because
    // print is on by default. The weave's x, y and rotation tables come next.
    draws.skip(2 * keys_per_table);
    const float x_key = draws.draw(-translate, translate);
    draws.skip(keys_per_table - 1);
    const float y_key = draws.draw(-translate, translate);
    draws.skip(keys_per_table - 1);
    const float r_key = draws.draw(-rotate, rotate);
    // Opacity sets the weave strength. It scales translation and angle, and the sqrt term of the
    // zoom: 1 / (1 + 0.5 × 0.0158) ≈ 0.9922.
    state.output.opacity.value = 50.0f; // weave strength 0.5
    set.apply_to_state(state);
    EXPECT_EQ(state.gate_weave.translate_x, second_value(x_key) * 0.5f);
    EXPECT_EQ(state.gate_weave.translate_y, second_value(y_key) * 0.5f);
    EXPECT_EQ(state.gate_weave.angle, second_value(r_key) * 0.5f);
    EXPECT_FLOAT_EQ(state.gate_weave.scale, 1.0f / (0.5f * std::sqrt(0.00025f) + 1.0f));

    // Turning the weave off or turning auto zoom off both put the scale back to exactly 1. Only
    // turning the weave off also zeroes the movement.
    struct weave_case {
        const char* name;
        bool enabled, auto_zoom;
    };
    const weave_case cases[] = {{"weave off", false, true}, {"auto zoom off", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.gate_weave.enabled = c.enabled;
        state.gate_weave.auto_zoom = c.auto_zoom;
        set.apply_to_state(state);
        EXPECT_EQ(state.gate_weave.scale, 1.0f);
        if (!c.enabled) {
            EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
            EXPECT_EQ(state.gate_weave.translate_y, 0.0f);
            EXPECT_EQ(state.gate_weave.angle, 0.0f);
        }
    }
}

// Changes each type's copy and writes it back with set_patch_state, by its entry in the list.
void set_factors(State& state, float factor) {
    for (auto type : state.film_damage.get_damage_types()) {
        type.amount_factor = factor;
        state.film_damage.set_patch_state(type);
    }
}

// Factors in the order get_damage_types lists the types, so vectors compare type by type.
std::vector<float> factors_of(const State& state) {
    std::vector<float> factors;
    for (const auto& type : state.film_damage.get_damage_types()) factors.push_back(type.amount_factor);
    return factors;
}

// Before each apply the factors are set to 0.5. Frozen damage keeps 0.5, while period 1 or amount
// jitter off writes 1 on every one of five frames.
TEST_F(RandomTimeCurveSetTest, DamageFactorsStayPutWhenFrozenOrNotJittered) {
    struct damage_case {
        const char* name;
        bool freeze, amount_jitter;
        int period;
        float expected;
    };
    const damage_case cases[] = {
        {"frozen", true, true, 4, 0.5f},
        {"period 1", false, true, 1, 1.0f},
        {"amount jitter off", false, false, 4, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, so curves made in an earlier case don't carry over.
        RandomTimeCurveSet fresh;
        State state;
        state.film_damage.enabled = true;
        state.film_damage.freeze = c.freeze;
        state.film_damage.amount_jitter = c.amount_jitter;
        state.film_damage.period = c.period;
        for (int frame = 0; frame < 5; ++frame) {
            set_factors(state, 0.5f);
            fresh.apply_to_state(state);
            EXPECT_EQ(factors_of(state), std::vector<float>(3, c.expected)) << frame;
        }
    }
}

// Period jitter off gives curves without random step, and opacity 100 gives full strength, so
// factors follow the keys exactly.
TEST_F(RandomTimeCurveSetTest, DamageTypesShareTheCurvesOfTheFirstCallInTurn) {
    State state;
    state.film_damage.enabled = true;
    state.film_damage.period = 2;
    state.film_damage.period_jitter = false;
    state.output.opacity.value = 100.0f;
    ASSERT_EQ(state.film_damage.damage_type_count(), 3u);
    set.apply_to_state(state);
    EXPECT_EQ(factors_of(state), std::vector<float>(3, 1.0f)) << "every curve starts at the anchor 1";

    // First call: exposure, contrast and the three weave tables, then the three damage tables
    // (period 2, length 120: keys at slots 2 .. 240) over -0.5 .. 1.3.
    draws.skip(5 * keys_per_table);
    // A period-2, length-120 table has 242 slots with keys at the even slots 2 .. 240, which is
    // 120 draws. Take the first, then skip the other 119.
    float first_keys[3];
    for (float& key : first_keys) {
        key = draws.draw(-0.5f, 1.3f);
        draws.skip(119);
    }

    // Two more types: types 4 and 5 take curves 0 and 1 again, on their next calls.
    for (const char* id : {"fourth", "fifth"}) {
        states::PatchState extra;
        extra.id = id;
        extra.name = id;
        state.film_damage.set_patch_state(extra);
    }
    // Types 1–3 are on call 1 of curves 0–2, halfway at period 2. Types 4 and 5 move curves 0 and
    // 1 on to call 2, which lands on the key. A key of 0.2 gives 1 + (0.2 − 1) × 0.5 = 0.6 for
    // type 1, and 0.2 for type 4. Every factor is clamped to [0.01, 1].
    set.apply_to_state(state);
    const auto clamped = [](float c) { return std::clamp(c, 0.01f, 1.0f); };
    const std::vector<float> expected = {
        clamped(1.0f + (first_keys[0] - 1.0f) * 0.5f), // curve 0, call 1: halfway to its key
        clamped(1.0f + (first_keys[1] - 1.0f) * 0.5f), // curve 1, call 1
        clamped(1.0f + (first_keys[2] - 1.0f) * 0.5f), // curve 2, call 1
        clamped(first_keys[0]),                        // curve 0, call 2: on its key
        clamped(first_keys[1]),                        // curve 1, call 2
    };
    EXPECT_EQ(factors_of(state), expected);
}

TEST_F(RandomTimeCurveSetTest, AnEmptyDamageListStillMakesOneCurve) {
    State state;
    // A saved damage state with an empty type list, period 3, length 10, and period jitter off.
    std::istringstream preset(R"({"d": {"cereal_class_version": 3, "enabled": true,
        "opacity": {"value": 1, "min": 0, "max": 100}, "chromaticity": {"value": 1, "min": 0, "max": 100},
        "total_amount": {"value": 0, "min": -50, "max": 50}, "period": 3, "length": 10,
        "damage_types": [], "amount_jitter": true, "freeze": false, "period_jitter": false}})");
    {
        cereal::JSONInputArchive archive(preset);
        archive(cereal::make_nvp("d", state.film_damage));
    }
    ASSERT_EQ(state.film_damage.damage_type_count(), 0u);
    // There are no types yet, so this call moves no damage curve forward.
    set.apply_to_state(state);

    // Later types all share the one curve.
    for (const char* id : {"a", "b"}) {
        states::PatchState type;
        type.id = id;
        state.film_damage.set_patch_state(type);
    }
    // Skip the first call's exposure, contrast and three weave tables, then take the shared damage
    // curve's first key.
    draws.skip(5 * keys_per_table);
    const float key = draws.draw(-0.5f, 1.3f);
    set.apply_to_state(state);
    const auto factors = factors_of(state);
    ASSERT_EQ(factors.size(), 2u);
    // Type "a" takes the curve's call 0 and type "b" its call 1, a third of the way toward the key
    // at period 3.
    EXPECT_EQ(factors[0], 1.0f) << "the curve's first call: the anchor";
    EXPECT_EQ(factors[1], std::clamp(1.0f + (key - 1.0f) * third, 0.01f, 1.0f)) << "its second call";
}

// Period and length values that are zero or negative still keep values inside the default ranges
// for ten frames. The small epsilons allow float rounding at the bounds.
TEST_F(RandomTimeCurveSetTest, BadPeriodsAndLengthsFromAFileDoNotBreakTheCurves) {
    State state;
    state.film_breath.enabled = true;
    state.film_breath.period = 0;
    state.film_breath.length = -3;
    state.gate_weave.enabled = true;
    state.gate_weave.period = -1;
    state.gate_weave.length = 0;
    state.film_damage.enabled = true;
    state.film_damage.period = 5;
    state.film_damage.length = 0;
    for (int frame = 0; frame < 10; ++frame) {
        set.apply_to_state(state);
        EXPECT_LE(std::fabs(state.print_options.exposure), 0.02f + 1e-6f);
        EXPECT_LE(std::fabs(state.gate_weave.translate_x), 0.00025f + 1e-9f);
        for (const float factor : factors_of(state)) {
            EXPECT_GE(factor, 0.01f);
            EXPECT_LE(factor, 1.0f);
        }
    }
}

} // namespace
} // namespace korvell
