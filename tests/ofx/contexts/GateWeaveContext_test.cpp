// The gate weave panel through the test host: its page, the State it writes for each parameter
// and for a preset, and "Disable All Tools".
#include "ofx/contexts/GateWeaveContext.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

class GateWeavePanel : public ::testing::Test {
protected:
    /// An instance over a preset file with preset "shaky" (whose values differ from every
    /// default).
    void SetUp() override {
        preset.enabled = false;
        preset.auto_zoom = false;
        preset.period = 11;
        preset.length = 36;
        preset.scale = 1.5f;
        preset.translate_curve_x.impact.value = 31;
        preset.translate_curve_y.impact.value = 32;
        preset.rotate.impact.value = 33;
        preset.impact.value = 34;
        write_presets<states::GateWeave>(t, all_panels_bundle, "gate_weave", "film", "shaky",
                                         {{"shaky", "Shaky", preset}});
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
    states::GateWeave preset;
};

TEST_F(GateWeavePanel, Page) {
    EXPECT_EQ(page_children(t, "gateWeave"),
              (std::vector<std::string>{"gateWeaveProfileSelector", "gateWeavePeriod", "gateWeaveOffset_x",
                                        "gateWeaveOffset_y", "gateWeaveRotate", "gateWeaveImpact", "gateWeaveKeepSize",
                                        "gateWeaveEnabled"}));
    EXPECT_EQ(described(t, "gateWeave").string_value(kOfxPropLabel), "Gate Weave");
    EXPECT_EQ(described(t, "gateWeave").string_value(kOfxParamPropHint), "Gate Weave");
    const DescribedParam params[] = {
        {"gateWeaveProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile",
         "Choose Gate Weave profile"},
        {"gateWeavePeriod", kOfxParamTypeInteger, "Period", "Period", "Period", "Gate Weave Duration In Frames", 3, 1,
         120},
        {"gateWeaveOffset_x", kOfxParamTypeDouble, "Translation X", "Translation X", "Translation X",
         "Horizontal translation Gate Weave Impact", 10, 0, 100, 1},
        {"gateWeaveOffset_y", kOfxParamTypeDouble, "Translation Y", "Translation Y", "Translation Y",
         "Vertical translation Gate Weave Impact", 10, 0, 100, 1},
        {"gateWeaveRotate", kOfxParamTypeDouble, "Rotation", "Rotation", "Rotation", "Rotation Gate Weave Impact", 5,
         0, 100, 1},
        {"gateWeaveImpact", kOfxParamTypeDouble, "Impact", "Impact", "Impact", "Total Impact Gate Weave", 100, 0, 100,
         1},
        {"gateWeaveKeepSize", kOfxParamTypeBoolean, "Auto Zoom", "Zoom and Keep Source Size",
         "Zoom and Keep Source Size", "", 1},
        {"gateWeaveEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 1},
    };
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(GateWeavePanel, EachParameterWritesItsField) {
    ASSERT_EQ(instance->set_param("gateWeaveProfileSelector", "custom"), kOfxStatReplyDefault);
    expect_state_changes(*instance, {
        {"gateWeavePeriod", "17", [](State& s) { s.gate_weave.period = 17; }},
        {"gateWeaveOffset_x", "41.5", [](State& s) { s.gate_weave.translate_curve_x.impact.value = 41.5f; }},
        {"gateWeaveOffset_y", "42", [](State& s) { s.gate_weave.translate_curve_y.impact.value = 42; }},
        {"gateWeaveRotate", "43", [](State& s) { s.gate_weave.rotate.impact.value = 43; }},
        {"gateWeaveImpact", "44", [](State& s) { s.gate_weave.impact.value = 44; }},
        {"gateWeaveKeepSize", "false", [](State& s) { s.gate_weave.auto_zoom = false; }},
        {"gateWeaveEnabled", "false", [](State& s) { s.gate_weave.enabled = false; }},
    });
}

TEST_F(GateWeavePanel, APresetGivesTheRecordButNeverThePresence) {
    ASSERT_EQ(instance->param_value("gateWeaveProfileSelector"), "shaky");
    ASSERT_EQ(instance->set_param("gateWeaveImpact", "60"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("gateWeaveOffset_x", "99"), kOfxStatReplyDefault);
    const State state = state_at(plugin(), 3);
    states::GateWeave expected = preset;
    expected.include = true; // the preset's record says not present
    expected.impact.value = 60;
    expected.enabled = true;
    EXPECT_EQ(state.gate_weave, expected);
}

TEST_F(GateWeavePanel, DisableAllToolsSwitchesWeaveOff) {
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("gateWeaveEnabled"), "false");
    EXPECT_FALSE(plugin().working_state().gate_weave.enabled);
    EXPECT_FALSE(state_at(plugin(), 1).gate_weave.enabled);
}

TEST(GateWeaveWithoutKeepSize, CustomWeaveDoesNotZoom) {
    LocalPanel local;
    ofx::GateWeaveContext(0x8000, 0x8000, nullptr, nullptr).define_params(local.descriptor(), OFX::eContextFilter);
    auto& owner = local.instance({"gateWeaveKeepSize"});
    ofx::GateWeaveContext panel(0x8000, 0x8000, nullptr, &owner);
    State state;
    state.gate_weave.auto_zoom = true;
    EXPECT_FALSE(panel.update_state(state, 0).gate_weave.auto_zoom);
}

} // namespace
} // namespace korvell::test
