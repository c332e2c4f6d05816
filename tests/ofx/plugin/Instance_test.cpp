// The instance: its panels and the tool-present flags of its feature word, the quality switch and
// the two States, through the test host.
#include "framework/processor/FeatureState.h"
#include "tests/ofx/contexts/SameState.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

/// The tool-present flags of a State, in a fixed order, for table comparisons.
struct Presence {
    // Field order matches presence() and operator<<, one flag per tool.
    bool input, camera, ca_reduction, developer, film, compression, expand, print, color_head, print_media,
        false_colors, grain, halation, bloom, vignette, breath, weave, damage, overscan, output, blur, checker;
    // The defaulted comparison checks every flag at once.
    bool operator==(const Presence&) const = default;
};

Presence presence(const State& s) {
    return {s.input.include,
            s.input.camera.include,
            s.input.ca_reduction.include,
            s.input.developer.include,
            s.film.include,
            s.film_compression.include,
            s.expand.include,
            s.print_options.include,
            s.print_options.color_head.include,
            s.print_options.print_media.include,
            s.output.false_colors.include,
            s.grain_options.include,
            s.halation_options.include,
            s.bloom_options.include,
            s.vignette_options.include,
            s.film_breath.include,
            s.gate_weave.include,
            s.film_damage.include,
            s.overscan.include,
            s.output.include,
            s.blur.include,
            s.color_checker.include};
}

// Prints the flags as a 22-character string of 0 and 1, so a failed comparison shows which
// position differs.
std::ostream& operator<<(std::ostream& out, const Presence& p) {
    const bool flags[] = {p.input,    p.camera,   p.ca_reduction, p.developer, p.film,   p.compression,
                          p.expand,   p.print,    p.color_head,   p.print_media, p.false_colors, p.grain,
                          p.halation, p.bloom,    p.vignette,     p.breath,    p.weave,  p.damage,
                          p.overscan, p.output,   p.blur,         p.checker};
    for (bool f : flags) out << (f ? '1' : '0');
    return out;
}

class Instance : public ::testing::Test {
protected:
    // Every test starts from a new instance; ASSERT here stops the test body from running when
    // none is made.
    void SetUp() override {
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    // Reaches the plug-in object behind the host instance, to read its States directly.
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_PLUGIN_MODULE, "KorvellVarmontBreathOpenCL_x86_64_v7"};
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(Instance, ThisBuildsPanelsAndFlags) {
    const auto& c = plugin().contexts();
    EXPECT_EQ(c.describe_order().size(), 6u);
    std::vector<std::shared_ptr<ofx::EffectContext>> filled;
    // list() may hold empty slots for panels this build lacks; only filled ones are kept, in list
    // order, where breath comes before damage.
    for (const auto& context : c.list())
        if (context) filled.push_back(context);
    EXPECT_EQ(filled, (std::vector<std::shared_ptr<ofx::EffectContext>>{c.film_print, c.film_breath, c.film_damage,
                                                                        c.gate_weave, c.overscan, c.vignette}));
    State expected;
    // The expected flags come from the same function applied to this build's feature word, so only
    // the mapping from word to State is checked.
    processor::write_tool_present_flags(expected, 0x30d000);
    EXPECT_EQ(presence(plugin().working_state()), presence(expected));
    EXPECT_EQ(plugin().display_name(), "Korvell Varmont Breath and Damage 7.4.1-beta3.build1");
}

TEST_F(Instance, QualityChoiceSetsHalfPrecision) {
    EXPECT_FALSE(plugin().working_state().input.precision_half) << "the default quality is \"normal\"";
    // On the default 1.5 host the option is set by its string value.
    ASSERT_EQ(instance->set_param("precisionComputation", "half"), kOfxStatReplyDefault);
    EXPECT_TRUE(plugin().working_state().input.precision_half);
    // The change also reaches the State used for rendering, not only the working one.
    EXPECT_TRUE(plugin().current_render_state().input.precision_half) << "a change reaches the render State";
    ASSERT_EQ(instance->set_param("precisionComputation", "normal"), kOfxStatReplyDefault);
    EXPECT_FALSE(plugin().working_state().input.precision_half);
}

TEST_F(Instance, AfterAChangeTheRenderStateIsTheWorkingState) {
    ASSERT_EQ(instance->set_param("precisionComputation", "half"), kOfxStatReplyDefault);
    EXPECT_TRUE(same_state(plugin().working_state(), plugin().current_render_state()));
    // Pressing the disable button keeps the two States equal and leaves the quality as it was.
    ASSERT_EQ(instance->instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_TRUE(same_state(plugin().working_state(), plugin().current_render_state()));
    EXPECT_TRUE(plugin().working_state().input.precision_half);
}

TEST(InstanceOn14Host, QualityByOptionIndex) {
    ofx::host::HostOptions options;
    options.profile = ofx::host::HostProfile::openfx_1_4;
    PluginHost t{KORVELL_PLUGIN_MODULE, "KorvellVarmontBreathOpenCL_x86_64_v7", options};
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    EXPECT_FALSE(plugin.working_state().input.precision_half);
    // A 1.4 host sets the option by its index as text.
    ASSERT_EQ(instance->set_param("precisionComputation", "0"), kOfxStatReplyDefault);
    EXPECT_TRUE(plugin.working_state().input.precision_half);
}

/// The bundle's own presets: a new instance starts every preset selector of this build on the
/// preset named "Default", on a host of string choices and on one that keeps an option index.
TEST(InstanceOnEachHost, PresetSelectorsStartOnTheDefaultPreset) {
    for (const auto profile : {ofx::host::HostProfile::openfx_1_5, ofx::host::HostProfile::openfx_1_4}) {
        SCOPED_TRACE(ofx::host::host_profile_name(profile));
        ofx::host::HostOptions options;
        options.profile = profile;
        // A new host per profile, since the profile is fixed when the host is built.
        PluginHost t{KORVELL_PLUGIN_MODULE, "KorvellVarmontBreathOpenCL_x86_64_v7", options};
        auto instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
        for (const char* name :
             {"filmBreathProfileSelector", "gateWeaveProfileSelector", "filmDamageGlobalPresetSelector"}) {
            SCOPED_TRACE(name);
            const auto& props = *instance->effect().params.find(name)->props;
            const std::string value = instance->param_value(name);
            if (profile == ofx::host::HostProfile::openfx_1_5) {
                // A 1.5 host holds the option key.
                EXPECT_EQ(value, "default");
            } else {
                const auto labels = props.strings(kOfxParamPropChoiceOption);
                // A 1.4 host holds an index as text; it must lie inside the labels before it is
                // used.
                ASSERT_LT(std::stoul(value), labels.size());
                EXPECT_EQ(labels[std::stoul(value)], "Default");
                // The declared default must be the same index the instance started on.
                EXPECT_EQ(props.int_value(kOfxParamPropDefault), std::stoi(value));
            }
        }
    }
}

} // namespace
} // namespace korvell::test
