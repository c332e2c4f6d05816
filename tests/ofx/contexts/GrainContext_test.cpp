// The grain panel through the test host: its page, the State it writes for each parameter (the
// hidden ones too) and for a preset, and "Disable All Tools".
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include <utility>

namespace korvell::test {
namespace {

// SetUp writes the preset file before the base class makes the instance, so the instance starts on
// "coarse".
class GrainPanel : public AllPanelsInstance {
protected:
    /// An instance over a preset file with preset "coarse" (values unlike every default, those
    /// without a parameter too), the list's default.
    void SetUp() override {
        // The preset says disabled, yet the test below expects the switch, not the preset, to
        // decide enabled.
        preset.enabled = false;
        // canvas_size, rotation and is_colored have no parameter on the page, so only a preset can
        // set them.
        preset.canvas_size = {4000, 3000};
        preset.scale.value = 2.5f;
        preset.amount.value = 31;
        preset.shadows.value = 32;
        preset.midtones.value = 33;
        preset.highlights.value = 34;
        preset.color.value = 35;
        preset.resolution_factor.value = 36;
        preset.cluster_size = 2.2f;
        preset.rotation = 0.5f;
        preset.is_colored = false;
        preset.is_clustered = false;
        // Both are option indices into the choice parameters: 1 selects the second option,
        // "Positive" and "Noise".
        preset.resolution_type = 1;
        preset.type = 1;
        // "coarse" is the only preset in the file and also its default.
        write_presets<states::Grain>(t, all_panels_bundle, "grain", "film", "coarse", {{"coarse", "Coarse", preset}});
        // Called last, so the instance is made over the file just written.
        AllPanelsInstance::SetUp();
    }

    states::Grain preset;
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(GrainPanelPage, BuiltInDefaults) {
    // No preset file is written, so the built-in defaults are what gets described.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    // The whole ordered list: the two choices and the hidden parameters come after the sliders.
    EXPECT_EQ(page_children(t, "grainGroup"),
              (std::vector<std::string>{"grainProfileSelector", "grainSizeScale", "grainAmount",
                                        "grainResolutionFactor", "grainShadows", "grainMidtones", "grainHighlights",
                                        "grainColorAmount", "grainResolutionType", "grainTypeGenerator",
                                        "grainClusterSize", "grainIsClustered", "grainEnabled"}));
    // The short and long labels differ from the label, while the hint repeats it.
    const auto& page = described(t, "grainGroup");
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Film Grain");
    EXPECT_EQ(page.string_value(kOfxPropShortLabel), "Film Grain Emulation");
    EXPECT_EQ(page.string_value(kOfxPropLongLabel), "Film Grain Emulation");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Film Grain");
    const DescribedParam params[] = {
        {"grainProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile", "Choose Film Grain Profile"},
        {"grainSizeScale", kOfxParamTypeDouble, "Size", "Size", "Size", "Apply Grain Size", 1, 1, 48, 0.01},
        {"grainAmount", kOfxParamTypeDouble, "Amount", "Amount", "Amount", "Apply Total Grain Amount", 20, 0, 100, 1},
        // The record holds min 100 and max 0; the slider runs from 0 to 100.
        {"grainResolutionFactor", kOfxParamTypeDouble, "Film Resolution", "Film Resolution", "Film Resolution",
         "Apply Total Film Resolution", 75, 0, 100, 0.1},
        {"grainShadows", kOfxParamTypeDouble, "Shadows", "Shadows", "Shadows", "Apply Grain Shadows Amount", 50, 0,
         100, 1},
        {"grainMidtones", kOfxParamTypeDouble, "Midtones", "Midtones", "Midtones", "Apply Grain Midtones Amount", 75,
         0, 100, 1},
        {"grainHighlights", kOfxParamTypeDouble, "Highlights", "Highlights", "Highlights",
         "Apply Grain Highlights Amount", 50, 0, 100, 1},
        {"grainColorAmount", kOfxParamTypeDouble, "Chroma", "Chroma", "Chroma", "Apply Grain Chroma Amount", 50, 0,
         100, 1},
        {"grainClusterSize", kOfxParamTypeDouble, "Uniformity", "Uniformity", "Uniformity",
         "Apply Grain Uniformity Amount", 1.6f, 0.4, 3.0, 0.001},
        {"grainEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 1},
    };
    for (const auto& param : params) expect_described(t, param);

    struct choice {
        const char* name;
        const char* label;
        const char* hint;
        std::vector<std::string> options;
    };
    // Each option's hint is a line of the parameter's hint.
    const choice choices[] = {
        {"grainResolutionType", "Film Type", "Film Type\n\nNegative: Negative\nPositive: Positive",
         {"Negative", "Positive"}},
        {"grainTypeGenerator", "Mode", "Generator Mode\n\nAnalogue: Analogue Grain\nNoise: Noise Grain",
         {"Analogue", "Noise"}},
    };
    // Both choices default to option 0, do not animate, are enabled and re-evaluate on change.
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        const auto& p = described(t, c.name);
        EXPECT_EQ(p.string_value(kOfxPropLabel), c.label);
        EXPECT_EQ(p.string_value(kOfxParamPropHint), c.hint);
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), 0);
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
        EXPECT_EQ(p.int_value(kOfxParamPropEnabled), 1);
        EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
        EXPECT_EQ(p.strings(kOfxParamPropChoiceOption), c.options);
    }
    // Both hidden parameters still reach the State (see EachParameterWritesItsField).
    for (const char* hidden : {"grainClusterSize", "grainIsClustered"})
        EXPECT_EQ(described(t, hidden).int_value(kOfxParamPropSecret), 1) << hidden;
    const auto& clustered = described(t, "grainIsClustered");
    EXPECT_EQ(clustered.string_value(kOfxPropLabel), "Clustered");
    EXPECT_EQ(clustered.int_value(kOfxParamPropDefault), 1);
    EXPECT_EQ(clustered.int_value(kOfxParamPropAnimates), 1) << "left at the host's default";
}

TEST_F(GrainPanel, EachParameterWritesItsField) {
    ASSERT_EQ(instance->set_param("grainProfileSelector", "custom"), kOfxStatReplyDefault);
    // The hidden two reach the State at their defaults.
    const State first = state_at(plugin(), 0);
    // EXPECT_FLOAT_EQ is used because 1.6 is not exact in float.
    EXPECT_FLOAT_EQ(first.grain_options.cluster_size, 1.6f);
    EXPECT_TRUE(first.grain_options.is_clustered);
    // Choice parameters take their option index as a string; the hidden two are set like any
    // other.
    expect_state_changes(*instance, {
        {"grainSizeScale", "3.25", [](State& s) { s.grain_options.scale.value = 3.25f; }},
        {"grainAmount", "41", [](State& s) { s.grain_options.amount.value = 41; }},
        {"grainResolutionFactor", "42.5", [](State& s) { s.grain_options.resolution_factor.value = 42.5f; }},
        {"grainShadows", "43", [](State& s) { s.grain_options.shadows.value = 43; }},
        {"grainMidtones", "44", [](State& s) { s.grain_options.midtones.value = 44; }},
        {"grainHighlights", "45", [](State& s) { s.grain_options.highlights.value = 45; }},
        {"grainColorAmount", "46", [](State& s) { s.grain_options.color.value = 46; }},
        {"grainResolutionType", "1", [](State& s) { s.grain_options.resolution_type = 1; }},
        {"grainTypeGenerator", "1", [](State& s) { s.grain_options.type = 1; }},
        {"grainClusterSize", "0.8", [](State& s) { s.grain_options.cluster_size = 0.8f; }},
        {"grainIsClustered", "false", [](State& s) { s.grain_options.is_clustered = false; }},
        {"grainEnabled", "false", [](State& s) { s.grain_options.enabled = false; }},
    });
}

// With "coarse" selected, the State is the preset's record except include, amount and enabled.
// Shadows is set to 99 but does not show up.
TEST_F(GrainPanel, APresetGivesTheWholeRecordAndAmountAppliesOnTop) {
    ASSERT_EQ(instance->param_value("grainProfileSelector"), "coarse");
    // The choice defaults follow the default preset (1) rather than the built-in 0.
    EXPECT_EQ(number_default(*instance, "grainResolutionType"), 1) << "the default preset's film type";
    EXPECT_EQ(number_default(*instance, "grainTypeGenerator"), 1);
    ASSERT_EQ(instance->set_param("grainAmount", "12"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("grainShadows", "99"), kOfxStatReplyDefault) << "greyed, and not read";
    const State state = state_at(plugin(), 4);
    states::Grain expected = preset;
    expected.include = true;
    expected.amount.value = 12;
    expected.enabled = true; // the switch, not the preset
    EXPECT_EQ(state.grain_options, expected);
}

TEST_F(GrainPanel, DisableAllToolsSwitchesGrainOff) {
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("grainEnabled"), "false");
    EXPECT_FALSE(state_at(plugin(), 1).grain_options.enabled);
}

/// Mean and variance of the green channel over rows y0..y1-1.
std::pair<double, double> green_statistics(const ofx::host::Frame& frame, int y0, int y1) {
    // One pass computes the population variance as the mean of squares minus the squared mean.
    double sum = 0, squares = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Four floats per pixel; index 1 is green.
            const double v = frame.row(y)[x * 4 + 1];
            sum += v;
            squares += v * v;
        }
    // Example: rows 0 to 47 of a 192-wide frame give 9216 values.
    const double count = static_cast<double>(y1 - y0) * frame.width;
    const double mean = sum / count;
    return {mean, squares / count - mean * mean};
}

TEST(GrainRender, AddsVarianceToAFlatGreyAndKeepsItsLevel) {
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    // The grain field has the canvas's size whatever the frame's: a preset with a small canvas
    // keeps the render short on a CPU device.
    states::Grain fine;
    // The canvas is twice the frame's 192 by 96; other fields keep their defaults.
    fine.canvas_size = {384, 192};
    write_presets<states::Grain>(t, all_panels_bundle, "grain", "film", "fine", {{"fine", "Fine", fine}});
    // Flat grey over the upper half, a grey ramp over the lower half (for the picture).
    const int width = 192, height = 96;
    ofx::host::Frame source(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = source.row(y) + x * 4;
            // The upper half (y < 48) is flat 0.35. The lower half runs from 0 at x = 0 to 1 at x
            // = 191.
            p[0] = p[1] = p[2] = y < height / 2 ? 0.35f : static_cast<float>(x) / static_cast<float>(width - 1);
            p[3] = 1.0f;
        }
    auto instance = quiet_instance(t, source);
    ASSERT_NE(instance, nullptr);
    // Rendered before grain is switched on; the test expects its upper half's variance to be under
    // 1e-8.
    const ofx::host::Frame off = render_still(*instance);
    ASSERT_TRUE(set_params(*instance, {{"grainEnabled", "true"}, {"grainAmount", "60"}}));
    const ofx::host::Frame on = render_still(*instance);
    ASSERT_FALSE(off.pixels.empty());
    ASSERT_FALSE(on.pixels.empty());
    write_strip("grain", {off, on});
    // Only the flat upper half is measured, because the ramp would add variance on its own.
    const auto [mean_off, variance_off] = green_statistics(off, 0, height / 2);
    const auto [mean_on, variance_on] = green_statistics(on, 0, height / 2);
    SCOPED_TRACE(::testing::Message() << "means " << mean_off << " and " << mean_on << ", variances " << variance_off
                                      << " and " << variance_on);
    EXPECT_LT(variance_off, 1e-8) << "a flat grey stays flat without grain";
    EXPECT_GT(variance_on, 1e-5) << "grain adds variance";
    // Grain must leave the mean within 0.05 of the level without it.
    EXPECT_NEAR(mean_on, mean_off, 0.05) << "about the same level";
}

} // namespace
} // namespace korvell::test
