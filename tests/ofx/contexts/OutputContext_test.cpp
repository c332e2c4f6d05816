// The output panel through the test host: its page and the impact it writes; in this process a
// parameter set without the slider.
#include "ofx/contexts/OutputContext.h"
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvell::test {
namespace {

// Takes its host, its instance and plugin() from AllPanelsInstance and adds nothing of its own.
class OutputPanel : public AllPanelsInstance {};

TEST_F(OutputPanel, Page) {
    EXPECT_EQ(page_children(t, "outputGroup"), std::vector<std::string>{"outputImpact"});
    EXPECT_EQ(described(t, "outputGroup").string_value(kOfxPropLabel), "Output");
    EXPECT_EQ(described(t, "outputGroup").string_value(kOfxParamPropHint), "Output Group");
    // The slider is described with default 100, range 0 to 100 and increment 1.
    expect_described(t, {"outputImpact", kOfxParamTypeDouble, "Total Impact", "Total Impact", "Total Impact",
                         "Apply global film impact correction", 100, 0, 100, 1});
}

TEST_F(OutputPanel, WritesTheImpactAndDisableAllToolsLeavesIt) {
    // Before any edit, the State at time 0 already carries the full impact of 100.
    EXPECT_FLOAT_EQ(state_at(plugin(), 0).output.opacity.value, 100) << "a new instance renders in full";
    expect_state_changes(*instance, {
        {"outputImpact", "37.5", [](State& s) { s.output.opacity.value = 37.5f; }},
        {"outputImpact", "0", [](State& s) { s.output.opacity.value = 0; }},
    });
    // The last step set the impact to 0. "Disable All Tools" must leave it at 0, both in the
    // parameter and in the State read at time 1.
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("outputImpact"), "0");
    EXPECT_FLOAT_EQ(state_at(plugin(), 1).output.opacity.value, 0);
}

TEST(OutputPanelWithoutTheSlider, RendersInFull) {
    // The panel is described into a local descriptor. The instance is then made from that
    // descriptor, with "outputImpact" passed as given.
    LocalPanel local;
    std::make_shared<ofx::OutputContext>(0, 0, nullptr, nullptr)->define_params(local.descriptor(),
                                                                                 OFX::eContextFilter);
    OFX::ImageEffect& owner = local.instance({"outputImpact"});
    const auto panel = std::make_shared<ofx::OutputContext>(0, 0, nullptr, &owner);
    State given;
    given.output.opacity.value = 20;
    // The panel built over this owner ignores the 20 in the given State and writes the opacity's
    // max.
    EXPECT_FLOAT_EQ(panel->update_state(given, 0).output.opacity.value, given.output.opacity.max);
}

TEST(OutputRender, TheImpactMixesTheLookWithTheSource) {
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    const ofx::host::Frame source = card_frame(192, 108);
    auto instance = quiet_instance(t, source);
    ASSERT_NE(instance, nullptr);
    // A look that surely changes the card: bloom at full impact on top of the defaults.
    ASSERT_TRUE(set_params(*instance, {{"bloomCorrectionEnabled", "true"}, {"bloomImpact", "100"}}));
    // The three renders differ only in outputImpact, so "full" is the bloom look at impact 100.
    const ofx::host::Frame full = render_still(*instance);
    ASSERT_TRUE(set_params(*instance, {{"outputImpact", "50"}}));
    const ofx::host::Frame half = render_still(*instance);
    ASSERT_TRUE(set_params(*instance, {{"outputImpact", "0"}}));
    const ofx::host::Frame none = render_still(*instance);
    ASSERT_FALSE(full.pixels.empty());
    ASSERT_FALSE(half.pixels.empty());
    ASSERT_FALSE(none.pixels.empty());
    write_strip("output-impact", {full, half, none});
    double look = 0, from_source = 0, from_middle = 0;
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        // Every fourth float is alpha, and alpha is skipped, so only the colour channels count.
        if (i % 4 == 3) continue;
        look = std::max(look, static_cast<double>(std::fabs(full.pixels[i] - source.pixels[i])));
        from_source = std::max(from_source, static_cast<double>(std::fabs(none.pixels[i] - source.pixels[i])));
        // At half impact each channel is expected halfway between the look and the source. For
        // example, a source of 0.2 and a look of 0.6 should render near 0.4.
        const float middle = 0.5f * (full.pixels[i] + source.pixels[i]);
        from_middle = std::max(from_middle, static_cast<double>(std::fabs(half.pixels[i] - middle)));
    }
    EXPECT_GT(look, 0.05) << "the look changes the card";
    // The module computes in half floats by default (a step of 1/2048 below 1).
    EXPECT_LT(from_source, 1e-3) << "no impact: the source as it came";
    EXPECT_LT(from_middle, 2e-3) << "half impact: halfway between";
}

} // namespace
} // namespace korvell::test
