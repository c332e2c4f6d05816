// The monitor panel through the test host: its page, the two switches it writes, the views
// excluding each other on the user's edits only, and "Disable All Tools".
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

class MonitorColorsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(MonitorColorsPanel, Page) {
    EXPECT_EQ(page_children(t, "falseColorGroup"),
              (std::vector<std::string>{"falseColorEnabled", "clippingColorsEnabled"}));
    const auto& page = described(t, "falseColorGroup");
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Monitor");
    EXPECT_EQ(page.string_value(kOfxPropShortLabel), "Monitor");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Monitor Group");
    const DescribedParam params[] = {
        {"falseColorEnabled", kOfxParamTypeBoolean, "False Color IRE, 16 zones", "Check False Colors",
         "Check False Colors", "", 0},
        {"clippingColorsEnabled", kOfxParamTypeBoolean, "Clipping Indication", "Clipping Indication",
         "Clipping Indication", "", 0},
    };
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(MonitorColorsPanel, OneViewAtATime) {
    struct row {
        const char* name;
        const char* param;
        const char* value;
        const char* reason;
        const char* false_colors;
        const char* clipping;
    };
    // Rows run in turn.
    const row rows[] = {
        {"false colours on", "falseColorEnabled", "true", kOfxChangeUserEdited, "true", "false"},
        {"clipping on switches false colours off", "clippingColorsEnabled", "true", kOfxChangeUserEdited, "false",
         "true"},
        {"false colours on switches clipping off", "falseColorEnabled", "true", kOfxChangeUserEdited, "true",
         "false"},
        {"false colours off leaves clipping off", "falseColorEnabled", "false", kOfxChangeUserEdited, "false",
         "false"},
        {"clipping on", "clippingColorsEnabled", "true", kOfxChangeUserEdited, "false", "true"},
        {"a change by the plug-in excludes nothing", "falseColorEnabled", "1", kOfxChangePluginEdited, "true",
         "true"},
        {"nor one of time", "clippingColorsEnabled", "1", kOfxChangeTime, "true", "true"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string reason = r.reason;
        if (reason == kOfxChangeUserEdited) ASSERT_EQ(instance->set_param(r.param, r.value), kOfxStatReplyDefault);
        else ASSERT_EQ(change_param(*instance, r.param, r.value, r.reason), kOfxStatReplyDefault);
        EXPECT_EQ(instance->param_value("falseColorEnabled"), r.false_colors);
        EXPECT_EQ(instance->param_value("clippingColorsEnabled"), r.clipping);
        const State state = state_at(plugin(), 0);
        EXPECT_EQ(state.output.false_colors.enabled, std::string(r.false_colors) == "true");
        EXPECT_EQ(state.output.clipping_colors.enabled, std::string(r.clipping) == "true");
    }
}

TEST_F(MonitorColorsPanel, WritesOnlyTheTwoSwitches) {
    expect_state_changes(*instance, {
        {"clippingColorsEnabled", "true", [](State& s) { s.output.clipping_colors.enabled = true; }},
        {"falseColorEnabled", "true",
         [](State& s) {
             s.output.false_colors.enabled = true;
             s.output.clipping_colors.enabled = false;
         }},
    });
}

TEST_F(MonitorColorsPanel, DisableAllToolsSwitchesBothViewsOff) {
    ASSERT_EQ(change_param(*instance, "falseColorEnabled", "1", kOfxChangePluginEdited), kOfxStatReplyDefault);
    ASSERT_EQ(change_param(*instance, "clippingColorsEnabled", "1", kOfxChangePluginEdited), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("falseColorEnabled"), "false");
    EXPECT_EQ(instance->param_value("clippingColorsEnabled"), "false");
    EXPECT_FALSE(plugin().working_state().output.false_colors.enabled);
    EXPECT_FALSE(plugin().working_state().output.clipping_colors.enabled);
}

} // namespace
} // namespace korvell::test
