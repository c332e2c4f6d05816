/*
 * Tests how processor::feature_state turns two feature words into a State, and what
 * processor::build_state gives for this build. Each test builds a State and compares its
 * tool-present (include) and enabled flags with expected values. Flags a word does not touch keep
 * their record defaults or the values of default_state(). The helper present lists include flags
 * by name, so one test can check them all against a single list of names.
 */
#include "framework/processor/FeatureState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace korvell {
namespace {

using processor::feature_state;

/// The tool-present flags of a State, by name.
std::vector<std::pair<std::string, bool>> present(const State& s) {
    // Names and flags are paired in one list, so a flag left out here is never checked by
    // ThisBuildsToolPresentFlags.
    return {{"input", s.input.include},
            {"camera", s.input.camera.include},
            {"ca_reduction", s.input.ca_reduction.include},
            {"developer", s.input.developer.include},
            {"film", s.film.include},
            {"film_compression", s.film_compression.include},
            {"expand", s.expand.include},
            {"print", s.print_options.include},
            {"color_head", s.print_options.color_head.include},
            {"print_media", s.print_options.print_media.include},
            {"false_colors", s.output.false_colors.include},
            {"clipping_colors", s.output.clipping_colors.include},
            {"grain", s.grain_options.include},
            {"halation", s.halation_options.include},
            {"bloom", s.bloom_options.include},
            {"vignette", s.vignette_options.include},
            {"film_breath", s.film_breath.include},
            {"gate_weave", s.gate_weave.include},
            {"film_damage", s.film_damage.include},
            {"overscan", s.overscan.include},
            {"output", s.output.include},
            {"blur", s.blur.include},
            {"color_checker", s.color_checker.include}};
}

TEST(FeatureState, ThisBuildsToolPresentFlags) {
    const State state = processor::build_state();
    // Print, colour head, vignette, film breath, gate weave, film damage and overscan; the camera
    // and reduction flags and the clipping colours keep their record defaults.
    const std::vector<std::string> on = {"camera",   "ca_reduction", "clipping_colors", "print",    "color_head",
                                         "vignette", "film_breath",  "gate_weave",      "film_damage", "overscan"};
    // A flag must be true exactly when its name is in on; for example "grain" is not listed, so
    // grain_options.include must be false.
    for (const auto& [name, flag] : present(state)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(flag, std::find(on.begin(), on.end(), name) != on.end());
    }
}

TEST(FeatureState, ThisBuildsEnableDefaults) {
    const State state = processor::build_state();
    EXPECT_TRUE(state.print_options.enabled);
    EXPECT_TRUE(state.print_options.color_head.enabled);
    EXPECT_TRUE(state.film_breath.enabled);
    EXPECT_TRUE(state.gate_weave.enabled);
    EXPECT_TRUE(state.film_damage.enabled);
    EXPECT_TRUE(state.film_damage.amount_jitter);
    EXPECT_TRUE(state.overscan.enabled);
    // Word 2 lacks the vignette's bit 0x1000.
    EXPECT_FALSE(state.vignette_options.enabled);
    // Panels this build does not have keep their records' defaults.
    EXPECT_FALSE(state.input.enabled);
    EXPECT_TRUE(state.expand.enabled);
    EXPECT_TRUE(state.grain_options.enabled);
}

TEST(FeatureState, WithoutWordTwoEverySwitchTakesTheDefaultStatesValue) {
    // The second word is zero here, so each switch listed below must equal its value in
    // default_state().
    const State state = feature_state(processor::build_feature_word_1, 0);
    const State& d = default_state();
    EXPECT_EQ(state.print_options.color_head.enabled, d.print_options.color_head.enabled);
    EXPECT_EQ(state.film_breath.enabled, d.film_breath.enabled);
    EXPECT_EQ(state.gate_weave.enabled, d.gate_weave.enabled);
    EXPECT_EQ(state.film_damage.enabled, d.film_damage.enabled);
    EXPECT_EQ(state.film_damage.amount_jitter, d.film_damage.amount_jitter);
    EXPECT_EQ(state.overscan.enabled, d.overscan.enabled);
    EXPECT_EQ(state.vignette_options.enabled, d.vignette_options.enabled);
}

TEST(FeatureState, PrintAndColourHeadFlagsFollowTheirBits) {
    struct row {
        const char* name;
        std::uint32_t word;
        bool print, head;
    };
    // Each row sets one bit of the first word. For example, 0x4000 alone makes both print and
    // colour head present, and 0x8000 makes neither. Print media stays absent in every row.
    for (const row& r : {row{"film breath alone", 0x4000, true, true}, row{"print page alone", 0x20, true, false},
                         row{"colour head alone", 0x80, false, true}, row{"neither", 0x8000, false, false}}) {
        SCOPED_TRACE(r.name);
        const State state = feature_state(r.word, 0);
        EXPECT_EQ(state.print_options.include, r.print);
        EXPECT_EQ(state.print_options.color_head.include, r.head);
        EXPECT_FALSE(state.print_options.print_media.include);
    }
    // Print media is present when 0x20 and 0x40 are set together in the first word.
    EXPECT_TRUE(feature_state(0x20 | 0x40, 0).print_options.print_media.include);
}

TEST(FeatureState, InputWordsSetTheInputGroup) {
    const State none = feature_state(0, 0);
    EXPECT_FALSE(none.input.include);
    EXPECT_TRUE(none.input.camera.include); // the record default, untouched
    // With first word 0x1 | 0x4 and second word 0x4, input and ca_reduction become present and
    // enabled, while camera, present by default, is cleared.
    const State input = feature_state(0x1 | 0x4, 0x4);
    EXPECT_TRUE(input.input.include);
    EXPECT_TRUE(input.input.enabled);
    EXPECT_FALSE(input.input.camera.include);
    EXPECT_TRUE(input.input.ca_reduction.include);
    EXPECT_TRUE(input.input.ca_reduction.enabled);
}

TEST(FeatureState, TheBlurSwitchComparesTheWholeWord) {
    // Blur is enabled only when the second word equals 0x40000000 exactly: one extra bit, as in
    // 0x40000001, leaves it off. Its include flag follows the first word even when the second word
    // is zero.
    EXPECT_TRUE(feature_state(0x40000000, 0x40000000).blur.enabled);
    EXPECT_FALSE(feature_state(0x40000000, 0x40000001).blur.enabled);
    EXPECT_TRUE(feature_state(0x40000000, 0).blur.include);
}

} // namespace
} // namespace korvell
