// The output panel through the test host: its page and the impact it writes; in this process a
// parameter set without the slider.
#include "ofx/contexts/OutputContext.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

class OutputPanel : public ::testing::Test {
protected:
    void SetUp() override {
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(OutputPanel, Page) {
    EXPECT_EQ(page_children(t, "outputGroup"), std::vector<std::string>{"outputImpact"});
    EXPECT_EQ(described(t, "outputGroup").string_value(kOfxPropLabel), "Output");
    EXPECT_EQ(described(t, "outputGroup").string_value(kOfxParamPropHint), "Output Group");
    expect_described(t, {"outputImpact", kOfxParamTypeDouble, "Total Impact", "Total Impact", "Total Impact",
                         "Apply global film impact correction", 100, 0, 100, 1});
}

TEST_F(OutputPanel, WritesTheImpactAndDisableAllToolsLeavesIt) {
    EXPECT_FLOAT_EQ(state_at(plugin(), 0).output.opacity.value, 100) << "a new instance renders in full";
    expect_state_changes(*instance, {
        {"outputImpact", "37.5", [](State& s) { s.output.opacity.value = 37.5f; }},
        {"outputImpact", "0", [](State& s) { s.output.opacity.value = 0; }},
    });
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("outputImpact"), "0");
    EXPECT_FLOAT_EQ(state_at(plugin(), 1).output.opacity.value, 0);
}

TEST(OutputPanelWithoutTheSlider, RendersInFull) {
    LocalPanel local;
    std::make_shared<ofx::OutputContext>(0, 0, nullptr, nullptr)->define_params(local.descriptor(),
                                                                                 OFX::eContextFilter);
    OFX::ImageEffect& owner = local.instance({"outputImpact"});
    const auto panel = std::make_shared<ofx::OutputContext>(0, 0, nullptr, &owner);
    State given;
    given.output.opacity.value = 20;
    EXPECT_FLOAT_EQ(panel->update_state(given, 0).output.opacity.value, given.output.opacity.max);
}

} // namespace
} // namespace korvell::test
