// The film breath panel through the test host: its page, the State it writes for each
// parameter and for a preset, "Disable All Tools", and renders whose level drifts from frame to
// frame (build/pictures/panels/film_breath.png shows eight of them).
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

// SetUp writes the preset file before it makes the instance, so the new instance sees preset
// "long" and starts with its selector on it.
class FilmBreathPanel : public ::testing::Test {
protected:
    /// An instance over a preset file with "custom" and preset "long" (whose values differ from
    /// every default).
    void SetUp() override {
        // Each field differs from its default, so the preset test can tell which fields came from
        // the preset and which from a slider or the switch.
        states::FilmBreath long_breath;
        long_breath.enabled = false;
        long_breath.period = 9;
        long_breath.length = 48;
        long_breath.exposure.impact.value = 21;
        long_breath.contrast.impact.value = 22;
        long_breath.color.impact.value = 23;
        long_breath.impact.value = 24;
        preset = long_breath;
        write_presets<states::FilmBreath>(t, all_panels_bundle, "film_breath", "film", "", {{"long", "Long", preset}});
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    // Valid only after SetUp has made instance.
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
    states::FilmBreath preset;
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(FilmBreathPanelPage, BuiltInDefaults) {
    // A separate host with no preset file, so the described defaults are the built-in ones.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    EXPECT_EQ(page_children(t, "filmBreath"),
              (std::vector<std::string>{"filmBreathProfileSelector", "filmBreathPeriod", "filmBreathExposure",
                                        "filmBreathContrast", "filmBreathColor", "filmBreathImpact",
                                        "filmBreathEnabled"}));
    const auto& page = described(t, "filmBreath");
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Film Breath");
    EXPECT_EQ(page.string_value(kOfxPropLongLabel), "Film Breath");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Film Breath");
    // Each row is name, type, three labels and hint, then default, minimum, maximum and, for
    // doubles, the step. For example, Period defaults to 3 within 1 to 120.
    const DescribedParam params[] = {
        {"filmBreathProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile",
         "Choose Film Breath profile"},
        {"filmBreathPeriod", kOfxParamTypeInteger, "Period", "Period", "Period", "Breath Duration In Frames", 3, 1,
         120},
        {"filmBreathExposure", kOfxParamTypeDouble, "Exposure", "Exposure", "Exposure", "Exposure Breath", 10, 0, 100,
         1},
        {"filmBreathContrast", kOfxParamTypeDouble, "Tonal Contrast", "Tonal Contrast", "Tonal Contrast",
         "Tonal Contrast Breath", 10, 0, 100, 1},
        {"filmBreathColor", kOfxParamTypeDouble, "Color", "Color", "Color", "Color Breath", 10, 0, 100, 1},
        {"filmBreathImpact", kOfxParamTypeDouble, "Impact", "Impact", "Impact", "Total Impact Breath", 100, 0, 100, 1},
        {"filmBreathEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 1},
    };
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(FilmBreathPanel, EachParameterWritesItsField) {
    // Choosing "custom" first lets the sliders drive the record rather than the preset.
    ASSERT_EQ(instance->set_param("filmBreathProfileSelector", "custom"), kOfxStatReplyDefault);
    // Each row sets one parameter, and its lambda applies the one field change expected in the
    // written State.
    expect_state_changes(*instance, {
        {"filmBreathPeriod", "7", [](State& s) { s.film_breath.period = 7; }},
        {"filmBreathExposure", "33.5", [](State& s) { s.film_breath.exposure.impact.value = 33.5f; }},
        {"filmBreathContrast", "44", [](State& s) { s.film_breath.contrast.impact.value = 44; }},
        {"filmBreathColor", "55", [](State& s) { s.film_breath.color.impact.value = 55; }},
        {"filmBreathImpact", "66", [](State& s) { s.film_breath.impact.value = 66; }},
        {"filmBreathEnabled", "false", [](State& s) { s.film_breath.enabled = false; }},
        {"filmBreathEnabled", "true", [](State& s) { s.film_breath.enabled = true; }},
    });
}

// The selector starts on "long" from SetUp. Period is set to 100, but expected keeps the preset's
// 9, so the preset drives that slider, while Impact's 40 is applied over the preset.
TEST_F(FilmBreathPanel, APresetGivesTheRecordAndTheImpactSliderAppliesOnTop) {
    ASSERT_EQ(instance->param_value("filmBreathProfileSelector"), "long");
    ASSERT_EQ(instance->set_param("filmBreathImpact", "40"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("filmBreathPeriod", "100"), kOfxStatReplyDefault);
    const State state = state_at(plugin(), 5);
    states::FilmBreath expected = preset;
    // The written record has include true whatever the preset held.
    expected.include = true;
    expected.impact.value = 40;
    expected.enabled = true; // the switch, not the preset
    EXPECT_EQ(state.film_breath, expected);
}

TEST_F(FilmBreathPanel, DisableAllToolsSwitchesBreathOff) {
    // A change reported as plugin-edited must not trigger the button's action.
    ASSERT_EQ(instance->instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangePluginEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("filmBreathEnabled"), "true") << "only the user's press counts";
    // set_param delivers the press as an edit that counts, and the switch is then turned off.
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("filmBreathEnabled"), "false");
    // The switch's effect shows both in the working state at once and in the State written for the
    // next frame.
    EXPECT_FALSE(plugin().working_state().film_breath.enabled);
    EXPECT_FALSE(state_at(plugin(), 1).film_breath.enabled);
}

TEST(FilmBreathRender, TheLevelDriftsFromFrameToFrame) {
    PluginHost t{KORVELL_PLUGIN_MODULE, plugin_bundle};
    // The full plugin module renders a 256 by 192 still, so any change in level between frames
    // comes from breath alone.
    auto instance = still_instance(t, 256, 192);
    ASSERT_NE(instance, nullptr);
    // With breath at its defaults, all three frames must have the same mean level.
    const auto still = render_frames(*instance, 3);
    ASSERT_EQ(still.size(), 3u);
    for (const auto& frame : still) EXPECT_EQ(mean_level(frame), mean_level(still.front())) << "nothing moves";

    // A period of 2 with every component at 100 makes the drift as large and as fast as these
    // sliders allow.
    ASSERT_TRUE(set_params(*instance, {{"filmBreathProfileSelector", "custom"},
                                       {"filmBreathPeriod", "2"},
                                       {"filmBreathExposure", "100"},
                                       {"filmBreathContrast", "100"},
                                       {"filmBreathColor", "100"},
                                       {"filmBreathEnabled", "true"}}));
    const auto frames = render_frames(*instance, 12);
    ASSERT_EQ(frames.size(), 12u);
    std::vector<double> levels;
    for (const auto& frame : frames) levels.push_back(mean_level(frame));
    // Over 12 frames, the highest and lowest mean level must differ by more than 0.01.
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*high - *low, 0.01) << "the level should breathe";
    // The first 8 frames go into the picture strip.
    write_strip("film_breath", std::vector<ofx::host::Frame>(frames.begin(), frames.begin() + 8));
}

} // namespace
} // namespace korvell::test
