// The preset selectors of the film breath, gate weave, film damage, bloom, halation and grain panels,
// through the test host: the options a preset file gives, which parameters a preset greys and fills,
// and what a bundle without presets or a preset it no longer has does to the State and the log.
#include "core/states/DamageTypes.h"
#include "ofx/contexts/ContextSet.h"
#include "tests/ofx/contexts/PanelTest.h"
#include "tests/ofx/contexts/SameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace korvell::test {
namespace {

/// A parameter and the number it holds (switches 0 and 1).
struct Number {
    // The parameter's name as the host knows it; values are compared as doubles, so switches and
    // choice indices are held as 0 or 1.
    std::string name;
    double value;
};

/// One panel with a preset selector, as these tests see it.
struct PresetPanel {
    // Used only to name test cases, through PrintTo and the instantiation's name generator.
    const char* name;
    // The choice parameter holding a preset id or "custom", or on an OpenFX 1.4 host the option
    // index as text.
    const char* selector;
    /// Greyed while a preset is chosen.
    std::vector<std::string> driven;
    /// Never greyed.
    std::vector<std::string> live;
    /// Writes the panel's preset file: "a" ("Preset A"), "b" ("Preset B") and one preset without
    /// a name, with `default_id`; with `empty`, a list of no presets.
    std::function<void(const PluginHost&, const std::string& default_id, bool empty)> write;
    /// The defaults the selector gives the parameters from preset "b" when it is the default.
    std::vector<Number> b_defaults;
    /// The values choosing preset "b" gives the parameters.
    std::vector<Number> b_values;
    /// A slider and the State field it drives.
    Number probe;
    // Reads from a rendered State the field that the probe slider drives, so a test can check the
    // slider reached the record.
    std::function<float(const State&)> probe_field;
    /// The slider a preset sets that stays live under it, a value no preset gives it, and the
    /// State field it drives on top of the preset.
    Number live_slider;
    // Reads the State field the live slider drives, checked both with the preset's value and with
    // the user's value on top of a preset.
    std::function<float(const State&)> live_field;
    // The exact log line expected once when an instance is made with no preset file at all.
    const char* missing_list_log;
    // The exact log line expected when the selector holds an id the preset file does not contain.
    const char* unknown_id_log;
};

// Lets gtest print a panel parameter by its name rather than as raw bytes in failure messages.
void PrintTo(const PresetPanel& panel, std::ostream* out) { *out << panel.name; }

} // namespace
} // namespace korvell::test

namespace korvell::ofx::host {
// Placed in the host namespace so argument-dependent lookup finds it when gtest prints the tuple
// parameter of PresetPanelsOnEachHost.
inline void PrintTo(HostProfile profile, std::ostream* out) { *out << host_profile_name(profile); }
} // namespace korvell::ofx::host

namespace korvell::test {
namespace {

// Preset files -----------------------------------------------------------------------------------

states::FilmBreath breath(int period, float exposure, float contrast, float color, float impact) {
    // Only the fields passed in are set; every other field keeps the record's default, which is
    // what the preset file then carries.
    states::FilmBreath record;
    record.period = period;
    record.exposure.impact.value = exposure;
    record.contrast.impact.value = contrast;
    record.color.impact.value = color;
    record.impact.value = impact;
    return record;
}

states::GateWeave weave(bool auto_zoom, int period, float x, float y, float rotate, float impact) {
    states::GateWeave record;
    record.auto_zoom = auto_zoom;
    record.period = period;
    record.translate_curve_x.impact.value = x;
    record.translate_curve_y.impact.value = y;
    record.rotate.impact.value = rotate;
    record.impact.value = impact;
    return record;
}

/// Dust changed as given; hairs and scratches at their defaults.
states::FilmDamage damage(float dust_amount, float dust_scale, float dust_negative, float dust_size, bool dust_on,
                          float total, int period, float chromaticity, float opacity) {
    // Starts from the dust type's preset and overrides the dust fields, so hairs and scratches
    // stay as the record built them.
    states::FilmDamage record;
    states::PatchState dust = *states::find_damage_type_preset("dust");
    dust.amount.value = dust_amount;
    dust.scale.value = dust_scale;
    dust.negative_balance.value = dust_negative;
    dust.size_balance.value = dust_size;
    dust.enabled = dust_on;
    // The changed dust patch only reaches the record through set_patch_state; editing the local
    // copy alone would change nothing written.
    record.set_patch_state(dust);
    record.total_amount.value = total;
    record.period = period;
    record.chromaticity.value = chromaticity;
    record.opacity.value = opacity;
    return record;
}

states::Bloom bloom(float threshold, float falloff, float details, float diffusion, float amplify, float lights,
                   float saturation, float impact) {
    states::Bloom record;
    record.bloom.thresholds.upper_value = threshold;
    record.falloff.value = falloff;
    record.edges_mask.details_radius.value = details;
    record.bloom.diffusion_amount.value = diffusion;
    record.bloom.brightness_amplify.value = amplify;
    record.lights_mask_level.value = lights;
    record.saturation.value = saturation;
    record.impact.value = impact;
    return record;
}

states::Halation halation(float low, float high, float smoothness, float local, float global, float power, float hue,
                          float blue, float opacity) {
    states::Halation record;
    record.exposure.low.value = low;
    record.exposure.high.value = high;
    record.smoothness.value = smoothness;
    record.local_diffusion.value = local;
    record.global_diffusion.value = global;
    record.power.value = power;
    record.hue.value = hue;
    record.blue_compensation.value = blue;
    record.opacity.value = opacity;
    return record;
}

states::Grain grain(float amount, float resolution, float size, float shadows, float midtones, float highlights,
                    float chroma, int film_type, int generator) {
    states::Grain record;
    record.amount.value = amount;
    record.resolution_factor.value = resolution;
    record.scale.value = size;
    record.shadows.value = shadows;
    record.midtones.value = midtones;
    record.highlights.value = highlights;
    record.color.value = chroma;
    record.resolution_type = film_type;
    record.type = generator;
    return record;
}

// Writes three presets in the order a, unnamed, b; the unnamed one has an empty label and b's
// record, which lets tests show an unnamed preset is not offered and that a default naming it
// falls back to "a".
template <class Record>
void write_list(const PluginHost& t, const char* list, const char* group, const std::string& default_id, bool empty,
                const Record& a, const Record& b) {
    std::vector<TestPreset<Record>> presets;
    // With empty the list stays empty yet write_presets still runs, so a preset file exists but
    // holds no presets.
    if (!empty) presets = {{"a", "Preset A", a}, {"unnamed", "", b}, {"b", "Preset B", b}};
    write_presets(t, all_panels_bundle, list, group, default_id, presets);
}

const PresetPanel film_breath{
    "FilmBreath",
    "filmBreathProfileSelector",
    {"filmBreathPeriod", "filmBreathExposure", "filmBreathContrast", "filmBreathColor"},
    {"filmBreathImpact", "filmBreathEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b is breath(7, 11, 22, 33, 44), whose period and four impacts are exactly the
        // numbers b_defaults and b_values expect.
        write_list(t, "film_breath", "film", default_id, empty, breath(5, 20, 30, 40, 90), breath(7, 11, 22, 33, 44));
    },
    {{"filmBreathPeriod", 7}, {"filmBreathExposure", 11}, {"filmBreathContrast", 22}, {"filmBreathColor", 33},
     {"filmBreathImpact", 44}},
    {{"filmBreathPeriod", 7}, {"filmBreathExposure", 11}, {"filmBreathContrast", 22}, {"filmBreathColor", 33},
     {"filmBreathImpact", 44}},
    {"filmBreathExposure", 37},
    [](const State& s) { return s.film_breath.exposure.impact.value; },
    {"filmBreathImpact", 23},
    [](const State& s) { return s.film_breath.impact.value; },
    "FilmBreath::selector: No profile repo found: Korvell error: Could not find profile repository: film",
    "FilmBreath::update_state: No profile found with id: gone",
};

const PresetPanel gate_weave{
    "GateWeave",
    "gateWeaveProfileSelector",
    {"gateWeaveKeepSize", "gateWeavePeriod", "gateWeaveOffset_x", "gateWeaveOffset_y", "gateWeaveRotate"},
    {"gateWeaveImpact", "gateWeaveEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b has auto zoom off, which is why gateWeaveKeepSize is expected 0 in both lists
        // below.
        write_list(t, "gate_weave", "film", default_id, empty, weave(true, 5, 20, 30, 40, 90),
                   weave(false, 9, 12, 13, 14, 55));
    },
    {{"gateWeaveKeepSize", 0}, {"gateWeavePeriod", 9}, {"gateWeaveOffset_x", 12}, {"gateWeaveOffset_y", 13},
     {"gateWeaveRotate", 14}, {"gateWeaveImpact", 55}},
    {{"gateWeaveKeepSize", 0}, {"gateWeavePeriod", 9}, {"gateWeaveOffset_x", 12}, {"gateWeaveOffset_y", 13},
     {"gateWeaveRotate", 14}, {"gateWeaveImpact", 55}},
    {"gateWeaveOffset_x", 37},
    [](const State& s) { return s.gate_weave.translate_curve_x.impact.value; },
    {"gateWeaveImpact", 23},
    [](const State& s) { return s.gate_weave.impact.value; },
    "GateWeave::selector: No profile repo found: Korvell error: Could not find profile repository: film",
    "GateWeave::update_state: No profile found with id: gone",
};

const PresetPanel film_damage{
    "FilmDamage",
    "filmDamageGlobalPresetSelector",
    {"filmDamageGlobalPeriod", "filmDamageGlobalChromaticity", "filmDamageGlobalOpacity",
     "filmDamageGroupDust_amount", "filmDamageGroupDust_scale", "filmDamageGroupDust_size_balance",
     "filmDamageGroupDust_negative_balance", "filmDamageGroupDust_enabled", "filmDamageGroupHairs_amount"},
    {"amountImpactDamageGroup", "filmDamageAmountJitter", "filmDamageEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b's dust amount 17.9f is expected back as 17 below, so it reaches the parameter
        // without its fraction; total 7 appears as amountImpactDamageGroup.
        write_list(t, "damage", "dirt", default_id, empty, damage(8, 40, 0, 50, true, 1, 2, 90, 90),
                   damage(17.9f, 61, 12, 34, false, 7, 3, 80, 70));
    },
    // The selector's defaults are the per-type ones; the globals keep theirs.
    {{"filmDamageGroupDust_amount", 17},
     {"filmDamageGroupDust_scale", 61},
     {"filmDamageGroupDust_negative_balance", 12},
     {"filmDamageGroupDust_size_balance", 34},
     {"filmDamageGroupDust_enabled", 0},
     {"filmDamageGlobalPeriod", 1},
     {"amountImpactDamageGroup", 0}},
    // Choosing leaves the checkboxes' values.
    {{"filmDamageGroupDust_amount", 17},
     {"filmDamageGroupDust_scale", 61},
     {"filmDamageGroupDust_negative_balance", 12},
     {"filmDamageGroupDust_size_balance", 34},
     {"filmDamageGroupDust_enabled", 1},
     {"amountImpactDamageGroup", 7},
     {"filmDamageGlobalPeriod", 3},
     {"filmDamageGlobalChromaticity", 80},
     {"filmDamageGlobalOpacity", 70}},
    {"filmDamageGroupDust_scale", 37},
    [](const State& s) { return s.film_damage.get_damage_types().front().scale.value; },
    {"amountImpactDamageGroup", 23},
    [](const State& s) { return s.film_damage.total_amount.value; },
    "FilmDamage::selector: No profile repo found: Korvell error: Could not find profile repository: dirt",
    "FilmDamageContext::update_state: No profile found with id: gone",
};

/// What preset "b" gives the bloom panel, as defaults and as values alike.
const std::vector<Number> bloom_b = {
    {"bloomHighlightsThreshold", 61}, {"bloomFalloff", 62}, {"bloomDetails", 63}, {"bloomDiffusionDepth", 64},
    {"bloomAmplifyBrightness", 65}, {"bloomLightsMaskLevel", 66}, {"bloomSaturation", 67}, {"bloomImpact", 68}};

// bloomAmplifyBrightness is set by preset b (65) yet listed as live, so it takes the preset's
// value without being greyed.
const PresetPanel bloom_panel{
    "Bloom",
    "bloomProfileSelector",
    {"bloomHighlightsThreshold", "bloomFalloff", "bloomImpact", "bloomDetails", "bloomDiffusionDepth",
     "bloomLightsMaskLevel", "bloomSaturation"},
    {"bloomAmplifyBrightness", "bloomCorrectionEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b's eight arguments map in order to the eight names in bloom_b, 61 through 68.
        write_list(t, "bloom", "film", default_id, empty, bloom(90, 20, 30, 40, 50, 60, 70, 80),
                   bloom(61, 62, 63, 64, 65, 66, 67, 68));
    },
    bloom_b,
    bloom_b,
    {"bloomFalloff", 37},
    [](const State& s) { return s.bloom_options.falloff.value; },
    {"bloomAmplifyBrightness", 23},
    [](const State& s) { return s.bloom_options.bloom.brightness_amplify.value; },
    "Bloom::selector: No profile repo found: Korvell error: Could not find profile repository: film",
    "Bloom::update_state: No profile found with id: gone",
};

/// What preset "b" gives the halation panel, as defaults and as values alike.
const std::vector<Number> halation_b = {
    {"halationExposureThresholdLow", 11}, {"halationExposureThresholdHigh", 72}, {"halationEdgeBlending", 13},
    {"halationDiffusion", 14}, {"halationSaveLights", 15}, {"halationPower", 16}, {"halationHue", 17},
    {"halationDefringe", 18}, {"halationOpacity", 19}};

const PresetPanel halation_panel{
    "Halation",
    "halationProfileSelector",
    {"halationExposureThresholdLow", "halationExposureThresholdHigh", "halationDiffusion", "halationHue",
     "halationEdgeBlending", "halationSaveLights", "halationOpacity", "halationDefringe"},
    {"halationPower", "halationEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b's values 11 to 19 map to halation_b in the record's order, with the high
        // threshold 72.
        write_list(t, "halation", "film", default_id, empty, halation(5, 90, 10, 20, 30, 40, 50, 60, 70),
                   halation(11, 72, 13, 14, 15, 16, 17, 18, 19));
    },
    halation_b,
    halation_b,
    {"halationHue", 37},
    [](const State& s) { return s.halation_options.hue.value; },
    {"halationPower", 23},
    [](const State& s) { return s.halation_options.power.value; },
    "Halation::update_selectors: No profile repo found: Korvell error: Could not find profile repository: film",
    "Halation::update_state: No profile found with id: gone",
};

/// What preset "b" gives the grain panel, as defaults and as values alike.
const std::vector<Number> grain_b = {
    {"grainAmount", 31}, {"grainResolutionFactor", 32}, {"grainSizeScale", 3.5}, {"grainShadows", 34},
    {"grainMidtones", 35}, {"grainHighlights", 36}, {"grainColorAmount", 37}, {"grainResolutionType", 1},
    {"grainTypeGenerator", 1}};

const PresetPanel grain_panel{
    "Grain",
    "grainProfileSelector",
    {"grainResolutionFactor", "grainSizeScale", "grainShadows", "grainMidtones", "grainHighlights",
     "grainColorAmount", "grainResolutionType", "grainTypeGenerator"},
    {"grainAmount", "grainEnabled"},
    [](const PluginHost& t, const std::string& default_id, bool empty) {
        // Preset b's size 3.5f is the one fractional value in grain_b, and its film type and
        // generator 1 appear as the two choice parameters.
        write_list(t, "grain", "film", default_id, empty, grain(10, 20, 3, 40, 50, 60, 70, 0, 0),
                   grain(31, 32, 3.5f, 34, 35, 36, 37, 1, 1));
    },
    grain_b,
    grain_b,
    {"grainShadows", 37},
    [](const State& s) { return s.grain_options.shadows.value; },
    {"grainAmount", 23},
    [](const State& s) { return s.grain_options.amount.value; },
    "Grain::update_selectors: No profile repo found: Korvell error: Could not find profile repository: film",
    "FilmGrain::update_state: No profile found with id: gone",
};

// Runs each test once per panel description; each test builds its own host through host().
class PresetPanels : public ::testing::TestWithParam<PresetPanel> {
protected:
    const PresetPanel& panel() const { return GetParam(); }

    /// A fresh module (its own preset tables) in a fresh bundle; the host before goes.
    PluginHost& host(ofx::host::HostOptions options = {}) {
        // The instance is dropped before the host it came from, so it never outlives that host.
        instance.reset();
        host_.reset();
        // Rebuilding the host gives a test loop a fresh module and bundle, so a preset file
        // written in one pass is not read in the next.
        return host_.emplace(KORVELL_ALL_PANELS_MODULE, all_panels_bundle, std::move(options));
    }
    /// An instance over the preset file `write` made (none when not called).
    bool make_instance() {
        // Uses a 16 by 8 source frame; a null instance means the host refused to create one, which
        // the tests assert against.
        instance = host_->instance(position_frame(16, 8));
        return instance != nullptr;
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }
    // Sets the selector through the host as a plain edit and returns the host's status, which
    // tests expect to be kOfxStatReplyDefault.
    OfxStatus choose(const std::string& id) { return instance->set_param(panel().selector, id); }

    // Driven parameters must match the flag, while live ones must be enabled whatever a preset
    // does.
    void expect_driven_enabled(bool enabled) {
        for (const auto& name : panel().driven) EXPECT_EQ(param_enabled(*instance, name), enabled) << name;
        for (const auto& name : panel().live) EXPECT_TRUE(param_enabled(*instance, name)) << name;
    }

private:
    // Optional so host() can destroy and rebuild it within a single test.
    std::optional<PluginHost> host_;

protected:
    /// After the host, so it goes first.
    std::unique_ptr<ofx::host::Instance> instance;
};

// Custom comes first, then the named presets in file order; preset b as the file's default is both
// the new instance's value and the selector's default property.
TEST_P(PresetPanels, SelectorOffersCustomThenTheNamedPresets) {
    panel().write(host(), "b", false);
    ASSERT_TRUE(make_instance());
    EXPECT_EQ(option_ids(*instance, panel().selector), (std::vector<std::string>{"custom", "a", "b"}))
        << "a preset without a name is not offered";
    EXPECT_EQ(option_labels(*instance, panel().selector),
              (std::vector<std::string>{"Custom", "Preset A", "Preset B"}));
    EXPECT_EQ(instance->param_value(panel().selector), "b") << "a new instance shows the list's default";
    EXPECT_EQ(instance_param(*instance, panel().selector).props->string_value(kOfxParamPropDefault), "b");
    for (const auto& [name, value] : panel().b_defaults)
        EXPECT_DOUBLE_EQ(number_default(*instance, name), value) << name;
}

TEST_P(PresetPanels, ADefaultThatNamesNoOfferedPresetFallsBackToTheFirst) {
    // An empty id, an id absent from the file and the id of the unnamed preset all fall back to
    // "a", the first offered preset after Custom.
    for (const char* default_id : {"", "nosuch", "unnamed"}) {
        SCOPED_TRACE(default_id);
        panel().write(host(), default_id, false);
        ASSERT_TRUE(make_instance());
        EXPECT_EQ(instance->param_value(panel().selector), "a");
        EXPECT_EQ(instance_param(*instance, panel().selector).props->string_value(kOfxParamPropDefault), "a");
    }
}

// Preset a is the default, so the driven parameters start greyed; Custom frees them and choosing b
// greys them again and fills them with b's values.
TEST_P(PresetPanels, APresetGreysWhatItDrivesAndFillsIt) {
    panel().write(host(), "a", false);
    ASSERT_TRUE(make_instance());
    expect_driven_enabled(false);
    ASSERT_EQ(choose("custom"), kOfxStatReplyDefault);
    expect_driven_enabled(true);
    ASSERT_EQ(choose("b"), kOfxStatReplyDefault);
    expect_driven_enabled(false);
    for (const auto& [name, value] : panel().b_values) EXPECT_DOUBLE_EQ(number_value(*instance, name), value) << name;
}

// The selector is moved to b with a plugin-edited and then a time-changed reason; neither may grey
// or fill, since only a user's choice does.
TEST_P(PresetPanels, OnlyTheUsersChoiceFillsAndGreys) {
    panel().write(host(), "a", false);
    ASSERT_TRUE(make_instance());
    ASSERT_EQ(choose("custom"), kOfxStatReplyDefault);
    std::vector<double> before;
    // Snapshot of the values under Custom, each compared after the non-user changes.
    for (const auto& number : panel().b_values) before.push_back(number_value(*instance, number.name));
    for (const char* reason : {kOfxChangePluginEdited, kOfxChangeTime}) {
        SCOPED_TRACE(reason);
        ASSERT_EQ(change_param(*instance, panel().selector, "b", reason), kOfxStatReplyDefault);
        expect_driven_enabled(true);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_DOUBLE_EQ(number_value(*instance, panel().b_values[i].name), before[i]) << panel().b_values[i].name;
    }
}

// Without a file, no options exist and the missing-list line is logged once; with an empty file
// only Custom is offered and nothing is logged.
TEST_P(PresetPanels, WithoutPresetsTheSlidersApplyAndNothingIsLoggedPerFrame) {
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "a preset file without presets" : "no preset file");
        PluginHost& t = host();
        if (file) panel().write(t, "", true);
        ASSERT_TRUE(make_instance());
        EXPECT_EQ(option_ids(*instance, panel().selector),
                  file ? std::vector<std::string>{"custom"} : std::vector<std::string>{});
        EXPECT_EQ(instance->param_value(panel().selector), "");
        for (const auto& name : panel().driven) EXPECT_TRUE(param_enabled(*instance, name)) << name;
        EXPECT_EQ(log_lines_with(t, panel().missing_list_log).size(), file ? 0u : 1u);
        // Line count taken after instance creation, so the three rendered frames below must add no
        // log lines.
        const auto lines = ofx_log_lines(t).size();
        // The probe is set as text; with no presets every driven slider is live and its value must
        // reach the State at each frame.
        ASSERT_EQ(instance->set_param(panel().probe.name, std::to_string(panel().probe.value)), kOfxStatReplyDefault);
        for (double time : {0.0, 1.0, 2.0})
            EXPECT_FLOAT_EQ(panel().probe_field(state_at(plugin(), time)), static_cast<float>(panel().probe.value));
        EXPECT_EQ(ofx_log_lines(t).size(), lines);
    }
}

// The selector is restored to "gone" with a plugin-edited reason, as a project load would, then
// the probe is moved.
TEST_P(PresetPanels, APresetTheBundleNoLongerHasIsLoggedAndLeavesTheRecord) {
    PluginHost& t = host();
    panel().write(t, "a", false);
    ASSERT_TRUE(make_instance());
    ASSERT_EQ(choose("custom"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param(panel().probe.name, std::to_string(panel().probe.value)), kOfxStatReplyDefault);
    ASSERT_FLOAT_EQ(panel().probe_field(state_at(plugin(), 0)), static_cast<float>(panel().probe.value));
    // As a saved project brings it back.
    ASSERT_EQ(change_param(*instance, panel().selector, "gone", kOfxChangePluginEdited), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param(panel().probe.name, "3"), kOfxStatReplyDefault);
    // The record already held by the interaction, compared below with a frame rendered later.
    const State before = plugin().current_render_state();
    // Curve values are stripped from both sides before comparison; the rest must match, and the
    // missing id is logged exactly once over the whole test.
    EXPECT_TRUE(same_state(without_curve_values(state_at(plugin(), 1)), without_curve_values(before)))
        << "nothing applies under a preset it cannot find";
    EXPECT_EQ(log_lines_with(t, panel().unknown_id_log).size(), 1u);
}

// Under the 1.4 profile the selector is an integer choice, with Custom at 0, a at 1 and b at 2.
TEST_P(PresetPanels, OnAnOpenFx14HostPresetsAreChosenByIndex) {
    ofx::host::HostOptions options;
    options.profile = ofx::host::HostProfile::openfx_1_4;
    panel().write(host(options), "a", false);
    ASSERT_TRUE(make_instance());
    EXPECT_EQ(instance_param(*instance, panel().selector).type, kOfxParamTypeChoice);
    // Such a host keeps only an index: a new instance starts where the description put it, on the
    // list's default.
    EXPECT_EQ(instance->param_value(panel().selector), "1");
    EXPECT_EQ(instance_param(*instance, panel().selector).props->int_value(kOfxParamPropDefault), 1);
    EXPECT_EQ(option_labels(*instance, panel().selector),
              (std::vector<std::string>{"Custom", "Preset A", "Preset B"}));
    // Index 2 picks preset b, which must fill and grey as choosing "b" does by id.
    ASSERT_EQ(instance->set_param(panel().selector, "2"), kOfxStatReplyDefault);
    for (const auto& [name, value] : panel().b_values) EXPECT_DOUBLE_EQ(number_value(*instance, name), value) << name;
    for (const auto& name : panel().driven) EXPECT_FALSE(param_enabled(*instance, name)) << name;
    ASSERT_EQ(instance->set_param(panel().selector, "0"), kOfxStatReplyDefault);
    for (const auto& name : panel().driven) EXPECT_TRUE(param_enabled(*instance, name)) << name << " under Custom";
}

TEST_P(PresetPanels, OnAHostThatCannotDeleteKeysPresetsStillApply) {
    ofx::host::HostOptions options;
    // The host lacks paramDeleteAllKeys, and choosing a preset must still fill the parameters.
    options.missing_functions = {"paramDeleteAllKeys"};
    panel().write(host(options), "a", false);
    ASSERT_TRUE(make_instance());
    ASSERT_EQ(choose("b"), kOfxStatReplyDefault);
    for (const auto& [name, value] : panel().b_values) EXPECT_DOUBLE_EQ(number_value(*instance, name), value) << name;
}

// Six panels, each case named after the panel.
INSTANTIATE_TEST_SUITE_P(, PresetPanels, ::testing::Values(film_breath, gate_weave, film_damage, bloom_panel,
                                                                     halation_panel, grain_panel),
                         [](const auto& info) { return std::string(info.param.name); });

/// A panel with preset "b" the default of its preset file, on a host of either profile.
class PresetPanelsOnEachHost : public ::testing::TestWithParam<std::tuple<PresetPanel, ofx::host::HostProfile>> {
protected:
    const PresetPanel& panel() const { return std::get<0>(GetParam()); }
    bool integer_choices() const { return std::get<1>(GetParam()) == ofx::host::HostProfile::openfx_1_4; }

    // Each case writes a file with b as default and describes the plugin before any test body
    // runs; a failed describe stops the case.
    void SetUp() override {
        ofx::host::HostOptions options;
        options.profile = std::get<1>(GetParam());
        host_.emplace(KORVELL_ALL_PANELS_MODULE, all_panels_bundle, std::move(options));
        panel().write(*host_, "b", false);
        ASSERT_TRUE(host_->describe());
    }
    // Releases the instance before the fixture's host goes.
    void TearDown() override { instance.reset(); }

    /// The selector value as the host holds it: the id, or on a host of integer choices the
    /// option's index ("unnamed" is not offered).
    std::string held(const std::string& id) const {
        // Worked example: on a 1.4 host "b" gives "2" and "custom" gives "0"; an id outside the
        // list yields "3", the distance to end.
        if (!integer_choices()) return id;
        const std::vector<std::string> offered{"custom", "a", "b"};
        return std::to_string(std::find(offered.begin(), offered.end(), id) - offered.begin());
    }
    /// The value preset "b" gives a parameter when chosen, and as the default.
    double b_value(const std::string& name) const { return find(panel().b_values, name); }
    double b_default(const std::string& name) const { return find(panel().b_defaults, name); }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    std::optional<PluginHost> host_;
    std::unique_ptr<ofx::host::Instance> instance;

private:
    // Throws when the name is missing, so a panel description lacking a value fails the test
    // loudly rather than comparing against zero.
    static double find(const std::vector<Number>& numbers, const std::string& name) {
        for (const auto& number : numbers)
            if (number.name == name) return number.value;
        throw std::runtime_error("preset b does not set " + name);
    }
};

// A new instance takes b as the default, shows b's default values, greys the driven sliders and
// renders b's value through the probe field.
TEST_P(PresetPanelsOnEachHost, ANewInstanceHoldsTheDefaultPresetAndShowsItsValues) {
    instance = host_->instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->param_value(panel().selector), held("b"));
    for (const auto& [name, value] : panel().b_defaults) EXPECT_DOUBLE_EQ(number_value(*instance, name), value) << name;
    for (const auto& name : panel().driven) EXPECT_FALSE(param_enabled(*instance, name)) << name;
    const State state = state_at(plugin(), 0);
    EXPECT_FLOAT_EQ(panel().probe_field(state), static_cast<float>(b_value(panel().probe.name)));
    // The live slider's field must carry b's default from the first frame, with no user edit.
    EXPECT_FLOAT_EQ(panel().live_field(state), static_cast<float>(b_default(panel().live_slider.name)))
        << "the live slider applies from its start";
}

// Moving the live slider under a preset keeps the preset selected and applies on top of it; moving
// the probe under Custom applies too.
TEST_P(PresetPanelsOnEachHost, TheUsersSliderEditsApply) {
    instance = host_->instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // Under the preset, the live slider applies on top of it and the preset stays.
    ASSERT_EQ(instance->set_param(panel().live_slider.name, std::to_string(panel().live_slider.value)), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value(panel().selector), held("b"));
    State state = state_at(plugin(), 1);
    EXPECT_FLOAT_EQ(panel().live_field(state), static_cast<float>(panel().live_slider.value));
    EXPECT_FLOAT_EQ(panel().probe_field(state), static_cast<float>(b_value(panel().probe.name)));
    // Under "Custom", the sliders the preset greyed apply.
    ASSERT_EQ(instance->set_param(panel().selector, held("custom")), kOfxStatReplyDefault);
    for (const auto& name : panel().driven) EXPECT_TRUE(param_enabled(*instance, name)) << name;
    ASSERT_EQ(instance->set_param(panel().probe.name, std::to_string(panel().probe.value)), kOfxStatReplyDefault);
    state = state_at(plugin(), 2);
    EXPECT_FLOAT_EQ(panel().probe_field(state), static_cast<float>(panel().probe.value));
    EXPECT_FLOAT_EQ(panel().live_field(state), static_cast<float>(panel().live_slider.value));
}

/// A saved node as hosts restore it: the values are set before the instance is created, and a
/// host of integer choices then sends a user's-edit change for each of them.
TEST_P(PresetPanelsOnEachHost, ASavedNodeKeepsItsValues) {
    // One saved project: the selector choice, one slider that differs from preset b's values, and
    // the live slider value the State should show.
    struct row {
        const char* name;
        const char* choice;
        /// The slider value the project saved over the sliders the choice left.
        Number moved;
        /// The live slider as the project saved it.
        double live;
    };
    // The third row moves the probe under Custom, so its live slider keeps b's value.
    const row rows[] = {
        {"preset b, the live slider moved after it was chosen", "b", panel().live_slider, panel().live_slider.value},
        {"preset a, not the default, over what b left", "a", panel().live_slider, panel().live_slider.value},
        {"custom, a slider moved", "custom", panel().probe, b_value(panel().live_slider.name)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // What the project saved: the choice, preset b's values in the sliders (as choosing it left
        // them), and one slider moved since.
        std::vector<std::pair<std::string, std::string>> saved{{panel().selector, held(r.choice)}};
        for (const auto& [name, value] : panel().b_values)
            saved.emplace_back(name, (std::ostringstream() << (name == r.moved.name ? r.moved.value : value)).str());
        instance.reset();
        OfxStatus status = kOfxStatFailed;
        // Loads a filter-context instance with the saved values already set; status receives the
        // host's result when loading fails.
        instance = host_->plugin().load_instance(kOfxImageEffectContextFilter, saved, &status);
        ASSERT_NE(instance, nullptr) << status;
        instance->set_source(position_frame(16, 8));

        // The restored choice must survive as saved, including "a", which is not the file's
        // default.
        EXPECT_EQ(instance->param_value(panel().selector), held(r.choice));
        for (const auto& [name, value] : saved) {
            if (name != panel().selector) {
                EXPECT_DOUBLE_EQ(number_value(*instance, name), std::stod(value)) << name;
            }
        }
        const State state = state_at(plugin(), 0);
        EXPECT_FLOAT_EQ(panel().live_field(state), static_cast<float>(r.live));
        // Only under Custom does the moved probe reach the State; under a preset the probe is
        // greyed.
        if (std::string(r.choice) == "custom") {
            EXPECT_FLOAT_EQ(panel().probe_field(state), static_cast<float>(panel().probe.value));
        }
        // Driven sliders are enabled exactly when the restored choice is Custom.
        for (const auto& name : panel().driven)
            EXPECT_EQ(param_enabled(*instance, name), std::string(r.choice) == "custom") << name;
    }
}

// Six panels times two host profiles makes twelve cases, named like Bloom_OpenFx14.
INSTANTIATE_TEST_SUITE_P(, PresetPanelsOnEachHost,
                         ::testing::Combine(::testing::Values(film_breath, gate_weave, film_damage, bloom_panel,
                                                              halation_panel, grain_panel),
                                            ::testing::Values(ofx::host::HostProfile::openfx_1_5,
                                                              ofx::host::HostProfile::openfx_1_4)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    (std::get<1>(info.param) == ofx::host::HostProfile::openfx_1_4 ? "OpenFx14"
                                                                                                   : "OpenFx15");
                         });

/// Without a preset file, a selector that still names a preset (as a saved project brings it back):
/// choosing it again logs and moves no slider, and every frame logs and keeps the record but for
/// the enable switch.
TEST(PresetPanelsWithoutPresetFile, ASavedPresetLogsEveryFrameAndOnlyTheSwitchApplies) {
    // Each row names a panel, its selector, a slider, its enable switch with the value to set, a
    // setter to apply that value to the expected State, and the logs expected on the selector
    // change and on each frame.
    struct row {
        const char* name;
        const char* selector;
        const char* slider;
        const char* enabled;
        bool enabled_value;
        std::function<void(State&, bool)> set_enabled;
        const char* changed_log;
        const char* frame_log;
    };
    // Shared tail of the bloom and halation log lines; bloom logs the same line on the change and
    // per frame, halation two different ones.
    const std::string no_list = ": No profile repo found: Korvell error: Could not find profile repository: film";
    const std::string bloom_log = "Bloom::selector" + no_list;
    const std::string halation_changed_log = "Halation::changed_param" + no_list;
    const std::string halation_frame_log = "Halation::update_state" + no_list;
    const row rows[] = {
        {"bloom", "bloomProfileSelector", "bloomFalloff", "bloomCorrectionEnabled", true,
         [](State& s, bool on) { s.bloom_options.enabled = on; }, bloom_log.c_str(), bloom_log.c_str()},
        {"halation", "halationProfileSelector", "halationHue", "halationEnabled", true,
         [](State& s, bool on) { s.halation_options.enabled = on; }, halation_changed_log.c_str(),
         halation_frame_log.c_str()},
        {"grain", "grainProfileSelector", "grainShadows", "grainEnabled", false,
         [](State& s, bool on) { s.grain_options.enabled = on; },
         "GrainContext::changed_param: grain profile repository not initialized",
         "GrainContext::update_state: grain profile repository not initialized"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // No preset file is written for this host, so the selectors have no list to look ids up
        // in.
        PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
        auto instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
        auto& plugin = PluginHost::interaction(*instance);
        // Captured before any change; only the enable switch is applied to it later, so the frames
        // must show the slider move ignored.
        State expected = state_at(plugin, 0);
        const double slider = number_value(*instance, r.slider);

        auto lines = log_lines_with(t, r.changed_log).size();
        // A user-edited choice of "gone" logs one more line and leaves the slider where it was.
        ASSERT_EQ(change_param(*instance, r.selector, "gone", kOfxChangeUserEdited), kOfxStatReplyDefault);
        EXPECT_EQ(log_lines_with(t, r.changed_log).size(), lines + 1) << "the user's choice is logged";
        EXPECT_DOUBLE_EQ(number_value(*instance, r.slider), slider) << "and moves no slider";

        ASSERT_EQ(instance->set_param(r.slider, "37"), kOfxStatReplyDefault);
        ASSERT_EQ(instance->set_param(r.enabled, r.enabled_value ? "true" : "false"), kOfxStatReplyDefault);
        r.set_enabled(expected, r.enabled_value);
        // Count taken after the change, so each of the three frames below must add exactly one
        // line.
        lines = log_lines_with(t, r.frame_log).size();
        for (double time : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(time);
            EXPECT_TRUE(same_state(without_curve_values(state_at(plugin, time)), without_curve_values(expected)));
        }
        EXPECT_EQ(log_lines_with(t, r.frame_log).size(), lines + 3) << "once per frame";
    }
}

// The enable switches' defaults depend on the second feature word given to ContextSet::Make; some
// rows give a default from the record whatever the word.
TEST(PresetPanelSwitches, DefaultsFollowFeatureWord2) {
    struct row {
        const char* name;
        std::int32_t word2;
        const char* param;
        int expected;
    };
    const row rows[] = {
        {"film breath, this build", 0x30c080, "filmBreathEnabled", 1},
        {"film breath, no word", 0, "filmBreathEnabled", 0},
        {"gate weave, this build", 0x30c080, "gateWeaveEnabled", 1},
        {"gate weave, no word", 0, "gateWeaveEnabled", 0},
        {"gate weave, another panel's bit", 0x4000, "gateWeaveEnabled", 0},
        {"film damage, this build", 0x30c080, "filmDamageEnabled", 1},
        {"film damage, no word", 0, "filmDamageEnabled", 0},
        {"amount jitter, no word: the record's on", 0, "filmDamageAmountJitter", 1},
        {"auto zoom is the record's", 0, "gateWeaveKeepSize", 1},
        {"bloom bit", 0x800, "bloomCorrectionEnabled", 1},
        {"bloom, this build's word: the record's off", 0x30c080, "bloomCorrectionEnabled", 0},
        {"halation bit", 0x200, "halationEnabled", 1},
        {"halation, no word: the record's off", 0, "halationEnabled", 0},
        {"halation, the blue compensation bit is not halation's", 0x400, "halationEnabled", 0},
        {"grain bit", 0x100, "grainEnabled", 1},
        {"grain, no word: the record's on", 0, "grainEnabled", 1},
        {"mask views never take a bit", 0xA00, "bloomMaskMode", 0},
        {"halation mask view", 0xA00, "halationMaskMode", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        InProcessDescriptor d;
        // This build's panels with grain, halation and bloom.
        const ofx::ContextSet panels = ofx::ContextSet::Make({0x30df00, r.word2}, nullptr, nullptr);
        // Every panel defines its parameters into one descriptor, so any row's parameter can be
        // looked up whichever panel owns it.
        for (const auto& panel : {std::static_pointer_cast<ofx::EffectContext>(panels.film_breath),
                                  std::static_pointer_cast<ofx::EffectContext>(panels.gate_weave),
                                  std::static_pointer_cast<ofx::EffectContext>(panels.film_damage),
                                  std::static_pointer_cast<ofx::EffectContext>(panels.grain),
                                  std::static_pointer_cast<ofx::EffectContext>(panels.halation),
                                  std::static_pointer_cast<ofx::EffectContext>(panels.bloom)})
            panel->define_params(d.desc(), OFX::eContextFilter);
        EXPECT_EQ(d.props(r.param).int_value(kOfxParamPropDefault), r.expected);
    }
}

} // namespace
} // namespace korvell::test
