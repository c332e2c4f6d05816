// The bloom panel through the test host: its page, the State it writes for each parameter and
// for a preset, the mask view that follows the enable switch, and "Disable All Tools".
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvell::test {
namespace {

// The preset file must exist before the base SetUp creates the instance, which reads it as it
// starts, so SetUp writes it first and only then calls the base.
class BloomPanel : public AllPanelsInstance {
protected:
    /// An instance over a preset file with preset "halo" (whose values differ from every default,
    /// those without a parameter too), the list's default.
    void SetUp() override {
        preset.enabled = true;
        preset.basic_size = 720;
        preset.mask_view = {true, 0.5f};
        preset.lights_mask_level.value = 11;
        // The fourth member is the details record, whose value 12 is the default the instance test
        // below expects for bloomDetails.
        preset.edges_mask = {7, 8, 9, {12, 0, 100, 0, 1}};
        preset.bloom.thresholds.upper_value = 13;
        preset.bloom.diffusion_amount.value = 14;
        preset.bloom.brightness_amplify.value = 15;
        preset.bloom.inverse_mask.edge_radius = 16;
        preset.falloff.value = 17;
        preset.saturation.value = 18;
        preset.impact.value = 19;
        // One preset, id "halo" with label "Halo", is written, and "halo" is also named as the
        // list's default, so a new instance starts on it.
        write_presets<states::Bloom>(t, all_panels_bundle, "bloom", "film", "halo", {{"halo", "Halo", preset}});
        AllPanelsInstance::SetUp();
    }

    // Kept as a member so tests can build the record they expect from it and change only the
    // fields they test.
    states::Bloom preset;
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(BloomPanelPage, BuiltInDefaults) {
    // Built without the fixture, so no preset file is written and the described defaults are the
    // built-in ones.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    EXPECT_EQ(page_children(t, "bloomGroup"),
              (std::vector<std::string>{"bloomProfileSelector", "bloomHighlightsThreshold", "bloomFalloff",
                                        "bloomDetails", "bloomDiffusionDepth", "bloomAmplifyBrightness",
                                        "bloomLightsMaskLevel", "bloomSaturation", "bloomImpact", "bloomMaskMode",
                                        "bloomCorrectionEnabled"}));
    EXPECT_EQ(described(t, "bloomGroup").string_value(kOfxPropLabel), "Bloom");
    EXPECT_EQ(described(t, "bloomGroup").string_value(kOfxPropLongLabel), "Bloom");
    EXPECT_EQ(described(t, "bloomGroup").string_value(kOfxParamPropHint), "Bloom");
    // Each row gives the name, the type, the three labels and the hint, then the default; the
    // sliders also give their 0 to 100 range and one more number.
    const DescribedParam params[] = {
        {"bloomProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile", "Choose Bloom Profile"},
        {"bloomHighlightsThreshold", kOfxParamTypeDouble, "Highlights", "Highlights", "Highlights",
         "Apply Highlights Threshold", 80, 0, 100, 1},
        {"bloomFalloff", kOfxParamTypeDouble, "Source Limiter", "Source Limiter", "Source Limiter",
         "Apply Source Limiter Level", 30, 0, 100, 1},
        {"bloomDetails", kOfxParamTypeDouble, "Details", "Details", "Details", "Apply Details Filter", 50, 0, 100, 1},
        {"bloomDiffusionDepth", kOfxParamTypeDouble, "Diffusion", "Diffusion", "Diffusion", "Apply Diffusion Depth",
         70, 0, 100, 1},
        {"bloomAmplifyBrightness", kOfxParamTypeDouble, "Amplify", "Amplify", "Amplify",
         "Apply Amplify Emitter Brightness", 50, 0, 100, 1},
        {"bloomLightsMaskLevel", kOfxParamTypeDouble, "Save Lights", "Save Lights", "Save Lights",
         "Apply Save Lights Level", 100, 0, 100, 1},
        {"bloomSaturation", kOfxParamTypeDouble, "Saturation", "Saturation", "Saturation",
         "Apply Bloom Saturation Level", 100, 0, 100, 1},
        {"bloomImpact", kOfxParamTypeDouble, "Impact", "Impact", "Impact", "Apply Bloom Impact", 60, 0, 100, 1},
        {"bloomMaskMode", kOfxParamTypeBoolean, "Mask Mode", "Mask Mode", "Mask Mode", "", 0},
        // Feature word 2 of the test module is this build's, without the bloom bit.
        {"bloomCorrectionEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 0},
    };
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(BloomPanel, ANewInstanceStartsOnTheDefaultPresetWithItsValuesAsDefaults) {
    // The list's default preset is the selector's starting value.
    EXPECT_EQ(instance->param_value("bloomProfileSelector"), "halo");
    // Each default is the preset's field: Highlights 13 from thresholds.upper_value, Details 12
    // from the edges mask's details record, Save Lights 11 from lights_mask_level, and so on.
    const std::pair<const char*, double> defaults[] = {
        {"bloomHighlightsThreshold", 13}, {"bloomFalloff", 17},         {"bloomDetails", 12},
        {"bloomDiffusionDepth", 14},      {"bloomAmplifyBrightness", 15}, {"bloomLightsMaskLevel", 11},
        {"bloomSaturation", 18},          {"bloomImpact", 19}};
    // number_default reads the parameter's default, not its current value, so this checks that the
    // preset became the default.
    for (const auto& [name, value] : defaults) EXPECT_DOUBLE_EQ(number_default(*instance, name), value) << name;
}

TEST_F(BloomPanel, EachParameterWritesItsField) {
    // While a preset is chosen some sliders are not read (see the preset test), so the profile is
    // set to "custom" first and every slider reaches the State.
    ASSERT_EQ(instance->set_param("bloomProfileSelector", "custom"), kOfxStatReplyDefault);
    // Each row sets one parameter to a text value and gives the State field it should change. The
    // enable switch is turned on before mask mode is set, and off again last, so both directions
    // of the switch are covered.
    expect_state_changes(*instance, {
        {"bloomHighlightsThreshold", "21.5", [](State& s) { s.bloom_options.bloom.thresholds.upper_value = 21.5f; }},
        {"bloomFalloff", "22", [](State& s) { s.bloom_options.falloff.value = 22; }},
        {"bloomDetails", "23", [](State& s) { s.bloom_options.edges_mask.details_radius.value = 23; }},
        {"bloomDiffusionDepth", "24", [](State& s) { s.bloom_options.bloom.diffusion_amount.value = 24; }},
        {"bloomAmplifyBrightness", "25", [](State& s) { s.bloom_options.bloom.brightness_amplify.value = 25; }},
        {"bloomLightsMaskLevel", "26", [](State& s) { s.bloom_options.lights_mask_level.value = 26; }},
        {"bloomSaturation", "27", [](State& s) { s.bloom_options.saturation.value = 27; }},
        {"bloomImpact", "28", [](State& s) { s.bloom_options.impact.value = 28; }},
        {"bloomCorrectionEnabled", "true", [](State& s) { s.bloom_options.enabled = true; }},
        {"bloomMaskMode", "true", [](State& s) { s.bloom_options.mask_view.mode = true; }},
        {"bloomCorrectionEnabled", "false", [](State& s) { s.bloom_options.enabled = false; }},
    });
}

// With "halo" still chosen, amplify is written over the preset while the impact edit is ignored.
TEST_F(BloomPanel, APresetGivesTheWholeRecordAndAmplifyAppliesOnTop) {
    ASSERT_EQ(instance->set_param("bloomAmplifyBrightness", "40"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("bloomImpact", "90"), kOfxStatReplyDefault) << "greyed, and not read";
    const State state = state_at(plugin(), 3);
    states::Bloom expected = preset;
    // The instance marks the tool present, which a preset record does not carry.
    expected.include = true;
    expected.bloom.brightness_amplify.value = 40;
    // The switches, not the preset.
    expected.enabled = false;
    // Mask mode comes from its switch too, although the preset's mask_view has mode true.
    expected.mask_view.mode = false;
    EXPECT_EQ(state.bloom_options, expected);
}

// The mask view's availability must track the enable switch for user edits and for plug-in edits
// alike.
TEST_F(BloomPanel, TheMaskViewFollowsTheEnableSwitchWhateverChangedIt) {
    EXPECT_FALSE(param_enabled(*instance, "bloomMaskMode")) << "bloom starts off";
    // A plug-in edit, not a user edit: the mask view still follows, while slider greying does not.
    ASSERT_EQ(change_param(*instance, "bloomCorrectionEnabled", "1", kOfxChangePluginEdited), kOfxStatReplyDefault);
    EXPECT_TRUE(param_enabled(*instance, "bloomMaskMode"));
    EXPECT_TRUE(plugin().working_state().bloom_options.enabled) << "the switch reaches the State at once";
    EXPECT_EQ(instance->param_value("bloomProfileSelector"), "halo");
    EXPECT_FALSE(param_enabled(*instance, "bloomFalloff")) << "greying follows only the user's edits";
    ASSERT_EQ(instance->set_param("bloomCorrectionEnabled", "false"), kOfxStatReplyDefault);
    EXPECT_FALSE(param_enabled(*instance, "bloomMaskMode"));
    // Turning the switch off again reaches the State at once as well.
    EXPECT_FALSE(plugin().working_state().bloom_options.enabled);
}

TEST_F(BloomPanel, DisableAllToolsSwitchesBloomOffAndLeavesTheRest) {
    // "custom" first, so the falloff edit is read from its slider and its survival can be checked
    // in the State.
    ASSERT_EQ(instance->set_param("bloomProfileSelector", "custom"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("bloomCorrectionEnabled", "true"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("bloomFalloff", "44"), kOfxStatReplyDefault);
    // A push button has no value, so an empty string triggers it.
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    // Only the enable switch is reset; slider values stay, here falloff at 44.
    EXPECT_EQ(instance->param_value("bloomCorrectionEnabled"), "false");
    EXPECT_EQ(instance->param_value("bloomFalloff"), "44");
    const State state = state_at(plugin(), 1);
    EXPECT_FALSE(state.bloom_options.enabled);
    EXPECT_FLOAT_EQ(state.bloom_options.falloff.value, 44);
}

// Renders the same still with bloom off and with bloom on at full impact, then compares rings
// around a white and a grey square.
TEST(BloomRender, BrightensAroundHighlightsOnly) {
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    const int width = 192, height = 108, side = 12;
    const ofx::host::Frame source = highlight_frame(width, height, side);
    auto instance = quiet_instance(t, source);
    ASSERT_NE(instance, nullptr);
    const ofx::host::Frame off = render_still(*instance);
    // Impact 100 is the top of its 0 to 100 range, so the glow is as strong as the panel allows.
    ASSERT_TRUE(set_params(*instance, {{"bloomCorrectionEnabled", "true"}, {"bloomImpact", "100"}}));
    const ofx::host::Frame on = render_still(*instance);
    ASSERT_FALSE(off.pixels.empty());
    ASSERT_FALSE(on.pixels.empty());
    // write_strip is given the source and both renders, for inspecting the result by eye.
    write_strip("bloom", {source, off, on});
    // The green channel stands for all three: the squares and the ground are grey. Gains are
    // measured against the ground far from both squares, which bloom may lift a little as a whole.
    const int white = width / 4, grey = 3 * width / 4, middle = height / 2;
    // The mean of channel 1 between two radii around a centre on the middle row, bloom-on minus
    // bloom-off.
    const auto gain = [&](int cx, double inner, double outer) {
        return ring_mean(on, 1, cx, middle, inner, outer) - ring_mean(off, 1, cx, middle, inner, outer);
    };
    // Half the square's side: 6 for side 12, so the near ring from 6 to 14 starts at the square's
    // edge and the farther ring runs from 22 to 30.
    const double edge = side / 2.0;
    // x 96 is 48 px from either square's centre, so this small disc measures the lift of the
    // ground alone, which is subtracted from every ring's gain.
    const double ground = gain(width / 2, 0, 4);
    const double near_white = gain(white, edge, edge + 8) - ground;
    const double near_grey = gain(grey, edge, edge + 8) - ground;
    const double farther_white = gain(white, edge + 16, edge + 24) - ground;
    SCOPED_TRACE(::testing::Message() << "ground " << ground << ", near white " << near_white << ", near grey "
                                      << near_grey << ", farther from white " << farther_white);
    EXPECT_GT(near_white, 0.05) << "a glow around the white square";
    // The grey square's near glow must be below a fifth of the white one's: the grey lies below
    // the highlights threshold.
    EXPECT_LT(std::fabs(near_grey), 0.2 * near_white) << "the square below the threshold hardly glows";
    // The outer ring must gain less than half of the near ring, so the glow falls off.
    EXPECT_LT(farther_white, 0.5 * near_white) << "the glow falls off with distance";
}

} // namespace
} // namespace korvell::test
