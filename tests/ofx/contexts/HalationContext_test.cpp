// The halation panel through the test host: its page, the State it writes for each parameter and
// for a preset, the order of its two thresholds, the mask view that follows the enable switch, and
// in this process the hidden blue compensation of a build without it.
#include "ofx/contexts/HalationContext.h"
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

states::Halation halation_preset() {
    // Every field differs from the page's built-in defaults (low 11 against 0, high 72 against 80,
    // amplify 15 against 40), so a test can tell a preset value from a default.
    states::Halation preset;
    preset.enabled = true;
    preset.basic_size = 2160;
    preset.mask_view = {true, 0.25f};
    preset.exposure.threshold.value = 33;
    preset.exposure.low.value = 11;
    preset.exposure.high.value = 72;
    preset.local_diffusion.value = 13;
    preset.hue.value = 14;
    preset.power.value = 15;
    preset.smoothness.value = 16;
    preset.blue_compensation.value = 17;
    preset.global_diffusion.value = 18;
    preset.opacity.value = 19;
    return preset;
}

class HalationPanel : public AllPanelsInstance {
protected:
    /// An instance over a preset file whose first preset, "red" (values unlike every default),
    /// is the default.
    void SetUp() override {
        // The preset file is written before the base SetUp creates the instance, so the file
        // already exists when the instance is created; "red" is the only preset and so also the
        // first.
        write_presets<states::Halation>(t, all_panels_bundle, "halation", "film", "", {{"red", "Red", preset}});
        AllPanelsInstance::SetUp();
    }

    const states::Halation preset = halation_preset();
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(HalationPanelPage, BuiltInDefaults) {
    // This host gets no preset file, so every slider below shows its described default rather than
    // a preset's value.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    // Order matters here: the profile selector comes first and the two switches come last. The
    // mask mode sits just before the enable switch.
    EXPECT_EQ(page_children(t, "halationGroup"),
              (std::vector<std::string>{"halationProfileSelector", "halationExposureThresholdLow",
                                        "halationExposureThresholdHigh", "halationEdgeBlending", "halationDiffusion",
                                        "halationSaveLights", "halationPower", "halationHue", "halationDefringe",
                                        "halationOpacity", "halationMaskMode", "halationEnabled"}));
    const auto& page = described(t, "halationGroup");
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Halation");
    EXPECT_EQ(page.string_value(kOfxPropShortLabel), "Halation");
    EXPECT_EQ(page.string_value(kOfxPropLongLabel), "Processing Halation From Red Wave Components");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Halation");
    // Numeric rows add the default and the 0 to 100 bounds after the labels and hint. The
    // Background Gain default of 80 starts above the Source Limiter default of 0, which keeps the
    // ordering rule tested further down.
    const DescribedParam params[] = {
        {"halationProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile",
         "Choose Halation Profile"},
        {"halationExposureThresholdLow", kOfxParamTypeDouble, "Source Limiter", "Source Limiter", "Source Limiter",
         "Set Source Brightness Limiter", 0, 0, 100, 1},
        {"halationExposureThresholdHigh", kOfxParamTypeDouble, "Background Gain", "Background Gain",
         "Background Gain", "Set Background Gain Level", 80, 0, 100, 1},
        {"halationEdgeBlending", kOfxParamTypeDouble, "Smoothness", "Smoothness", "Smoothness",
         "Set Halation Smoothness", 0, 0, 100, 1},
        {"halationDiffusion", kOfxParamTypeDouble, "Local Diffusion", "Local Diffusion", "Local Diffusion",
         "Apply Local Halation Diffusion", 15, 0, 100, 1},
        {"halationSaveLights", kOfxParamTypeDouble, "Global Diffusion", "Global Diffusion", "Global Diffusion",
         "Apply Global Halation and Scattering", 15, 0, 100, 1},
        {"halationPower", kOfxParamTypeDouble, "Amplify", "Amplify", "Amplify", "Apply Halation Amplify", 40, 0, 100,
         1},
        {"halationHue", kOfxParamTypeDouble, "Hue", "Hue", "Hue", "Apply Halation Hue", 50, 0, 100, 1},
        {"halationDefringe", kOfxParamTypeDouble, "Blue Comp.", "Blue Comp.", "Blue Comp.",
         "Set Blue Compensation under Halation", 0, 0, 100, 1},
        {"halationOpacity", kOfxParamTypeDouble, "Impact", "Impact", "Impact", "Apply Halation Impact", 80, 0, 100, 1},
        {"halationMaskMode", kOfxParamTypeBoolean, "Mask Mode", "Mask Mode", "Mask Mode", "", 0},
        {"halationEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 0},
    };
    for (const auto& param : params) expect_described(t, param);
    // The in-process panel in IsHiddenUnreadAndUnsetByPresets describes this same parameter as
    // secret, so the two tests together cover both builds.
    EXPECT_EQ(described(t, "halationDefringe").int_value(kOfxParamPropSecret), 0)
        << "the test module has the blue compensation bit";
}

TEST_F(HalationPanel, EachParameterWritesItsField) {
    // Selects "custom" first, so the edits below start from a non-preset selection and not from
    // the "red" preset.
    ASSERT_EQ(instance->set_param("halationProfileSelector", "custom"), kOfxStatReplyDefault);
    // Each entry is a parameter, the text it is set to and a lambda that applies the expected
    // change to a State. The list enables the panel before switching the mask mode and disables it
    // last. "5.5" checks that a fractional slider value reaches the field unrounded.
    expect_state_changes(*instance, {
        {"halationExposureThresholdLow", "5.5", [](State& s) { s.halation_options.exposure.low.value = 5.5f; }},
        {"halationExposureThresholdHigh", "60", [](State& s) { s.halation_options.exposure.high.value = 60; }},
        {"halationEdgeBlending", "21", [](State& s) { s.halation_options.smoothness.value = 21; }},
        {"halationDiffusion", "22", [](State& s) { s.halation_options.local_diffusion.value = 22; }},
        {"halationSaveLights", "23", [](State& s) { s.halation_options.global_diffusion.value = 23; }},
        {"halationPower", "24", [](State& s) { s.halation_options.power.value = 24; }},
        {"halationHue", "25", [](State& s) { s.halation_options.hue.value = 25; }},
        {"halationDefringe", "26", [](State& s) { s.halation_options.blue_compensation.value = 26; }},
        {"halationOpacity", "27", [](State& s) { s.halation_options.opacity.value = 27; }},
        {"halationEnabled", "true", [](State& s) { s.halation_options.enabled = true; }},
        {"halationMaskMode", "true", [](State& s) { s.halation_options.mask_view.mode = true; }},
        {"halationEnabled", "false", [](State& s) { s.halation_options.enabled = false; }},
    });
}

TEST_F(HalationPanel, APresetGivesTheWholeRecordAndAmplifyAppliesOnTop) {
    // The first preset in the file is the default selection, so a fresh instance already shows
    // "red".
    ASSERT_EQ(instance->param_value("halationProfileSelector"), "red");
    ASSERT_EQ(instance->set_param("halationPower", "66"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("halationEnabled", "true"), kOfxStatReplyDefault);
    // Reads the State at position 2, the one this test expects to carry both edits made above.
    const State state = state_at(plugin(), 2);
    states::Halation expected = preset;
    // `include` is not set by the preset; the test expects it set once the panel has produced a
    // State.
    expected.include = true;
    expected.power.value = 66;
    // The preset's mask view mode is true, yet the expected State has it false, so loading a
    // preset does not turn the mask view on.
    expected.mask_view.mode = false;
    EXPECT_EQ(state.halation_options, expected);
}

TEST_F(HalationPanel, TheSourceLimiterNeverStaysAboveTheBackgroundGain) {
    struct row {
        const char* name;
        const char* reason;
        const char* param;
        const char* value;
        std::string low, high;
    };
    // Each row starts from low 20, high 50.
    const row rows[] = {
        {"limiter moved above the gain pushes it up", kOfxChangeUserEdited, "halationExposureThresholdLow", "70",
         "70", "70"},
        {"gain moved below the limiter pulls it down", kOfxChangeUserEdited, "halationExposureThresholdHigh", "10",
         "10", "10"},
        {"equal values change nothing", kOfxChangeUserEdited, "halationExposureThresholdLow", "50", "50", "50"},
        {"in order: nothing", kOfxChangeUserEdited, "halationExposureThresholdHigh", "30", "20", "30"},
        {"whatever the reason of the change", kOfxChangePluginEdited, "halationExposureThresholdLow", "90", "90",
         "90"},
    };
    // Worked reset for a row that leaves 90/90: high 50 pulls the limiter down to 50 (50/50), then
    // low 20 is in order (20/50). Every row's leftover values reach 20/50 the same way.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The reset uses kOfxChangePluginEdited, and the last row shows that such edits are also
        // kept in order, so the reset itself goes through the rule.
        ASSERT_EQ(change_param(*instance, "halationExposureThresholdHigh", "50", kOfxChangePluginEdited),
                  kOfxStatReplyDefault);
        ASSERT_EQ(change_param(*instance, "halationExposureThresholdLow", "20", kOfxChangePluginEdited),
                  kOfxStatReplyDefault);
        // First row traced: low 70 exceeds high 50, so high is raised to 70 and both read "70".
        // The "in order" row sets high 30, which is still above low 20, so the values stay 20/30.
        ASSERT_EQ(change_param(*instance, r.param, r.value, r.reason), kOfxStatReplyDefault);
        EXPECT_EQ(instance->param_value("halationExposureThresholdLow"), r.low);
        EXPECT_EQ(instance->param_value("halationExposureThresholdHigh"), r.high);
    }
}

TEST_F(HalationPanel, TheMaskViewFollowsTheEnableSwitchWhateverChangedIt) {
    // A fresh instance has the enable switch off, so the mask view parameter starts disabled.
    EXPECT_FALSE(param_enabled(*instance, "halationMaskMode"));
    // kOfxChangeTime is not a user edit, yet the mask view still follows the switch.
    ASSERT_EQ(change_param(*instance, "halationEnabled", "1", kOfxChangeTime), kOfxStatReplyDefault);
    EXPECT_TRUE(param_enabled(*instance, "halationMaskMode"));
    EXPECT_TRUE(plugin().working_state().halation_options.enabled);
    // The panel-wide disable button turns this panel's switch off. Position 1 of the recorded
    // States must show it off as well.
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("halationEnabled"), "false");
    EXPECT_FALSE(state_at(plugin(), 1).halation_options.enabled);
}

TEST(HalationPanelWithoutBlueCompensation, IsHiddenUnreadAndUnsetByPresets) {
    LocalPanel local;
    // Built with no owner, this panel only describes parameters; the descriptor it fills is read
    // back through `local`.
    const auto described_panel = std::make_shared<ofx::HalationContext>(0x200, 0, nullptr, nullptr, true);
    described_panel->define_params(local.descriptor(), OFX::eContextFilter);
    EXPECT_EQ(local.described("halationDefringe").int_value(kOfxParamPropSecret), 1);
    EXPECT_DOUBLE_EQ(local.described("halationDefringe").double_value(kOfxParamPropDefault), 0);

    OFX::ImageEffect& owner = local.instance();
    // The instance is given 55 for blue compensation so the test can see that update_state ignores
    // it.
    local.param("halationDefringe").numbers = {55};
    const auto panel = std::make_shared<ofx::HalationContext>(0x200, 0, nullptr, &owner, true);
    State given;
    given.halation_options.blue_compensation.value = 7;
    given.halation_options.hue.value = 9;
    // The given State carries 7 and 9. Blue compensation keeps 7, while hue is replaced by the
    // instance's slider default of 50.
    const State state = panel->update_state(given, 0);
    EXPECT_FLOAT_EQ(state.halation_options.blue_compensation.value, 7) << "the given State's value stays";
    EXPECT_FLOAT_EQ(state.halation_options.hue.value, 50) << "the other sliders apply";
}

TEST(HalationRender, AReddishGlowAroundHighlights) {
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    // Halation spreads a few pixels of a 1080-row frame: a larger frame and wide diffusions let it
    // reach past the square's edge.
    const int width = 384, height = 216, side = 24;
    // The source has a white square at a quarter of the width and a grey one at three quarters,
    // both centred on the middle row.
    const ofx::host::Frame source = highlight_frame(width, height, side);
    auto instance = quiet_instance(t, source);
    ASSERT_NE(instance, nullptr);
    // The reference frame is rendered while halation is still off, so any difference in `on` comes
    // from the four settings below.
    const ofx::host::Frame off = render_still(*instance);
    ASSERT_TRUE(set_params(*instance, {{"halationEnabled", "true"},
                                       {"halationOpacity", "100"},
                                       {"halationDiffusion", "100"},
                                       {"halationSaveLights", "100"}}));
    const ofx::host::Frame on = render_still(*instance);
    ASSERT_FALSE(off.pixels.empty());
    ASSERT_FALSE(on.pixels.empty());
    write_strip("halation", {source, off, on});
    // Worked numbers: white = 96, middle = 108, edge = 12. The ring therefore spans radii 12 to 18
    // around the white square's centre, just outside its 24-pixel side.
    const int white = width / 4, middle = height / 2;
    const double edge = side / 2.0;
    // The gain is the mean brightness of channel c in that ring, after halation minus before.
    // Channel 0 is red and channel 2 is blue, as the trace labels show.
    const auto gain = [&](int c, int cx) {
        return ring_mean(on, c, cx, middle, edge, edge + 6) - ring_mean(off, c, cx, middle, edge, edge + 6);
    };
    SCOPED_TRACE(::testing::Message() << "red " << gain(0, white) << ", green " << gain(1, white) << ", blue "
                                      << gain(2, white) << ", red by the grey square " << gain(0, 3 * width / 4));
    EXPECT_GT(gain(0, white), 0.02) << "the ground around the white square brightens";
    EXPECT_GT(gain(0, white), 2 * gain(2, white)) << "in red far more than in blue";
    // Around the grey square, at x = 288, the red gain must stay under half the gain around the
    // white one.
    EXPECT_LT(gain(0, 3 * width / 4), 0.5 * gain(0, white)) << "less around the grey square";
}

} // namespace
} // namespace korvell::test
