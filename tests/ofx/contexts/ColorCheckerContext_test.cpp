// The colour-checker panel through the test host: its page, the chart and switch it writes, a
// chart index outside the list, and in this process a parameter set without the chart choice.
#include "ofx/contexts/ColorCheckerContext.h"

#include "framework/look/ColorCheckerCharts.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

// Reuses the instance over all panels unchanged; the checker needs no preset file.
class ColorCheckerPanel : public AllPanelsInstance {};

TEST_F(ColorCheckerPanel, Page) {
    EXPECT_EQ(page_children(t, "cc_Group"), (std::vector<std::string>{"cc_Selector", "cc_Enabled"}));
    EXPECT_EQ(described(t, "cc_Group").string_value(kOfxPropLabel), "Color Checker Generator");
    EXPECT_EQ(described(t, "cc_Group").string_value(kOfxParamPropHint), "Color Checker Group");
    const auto& chart = described(t, "cc_Selector");
    EXPECT_EQ(chart.string_value(kOfxPropLabel), "CC Type");
    EXPECT_EQ(chart.string_value(kOfxPropLongLabel), "CC Type");
    // The hint is the label followed by one line per chart, each written as option: description.
    EXPECT_EQ(chart.string_value(kOfxParamPropHint),
              "CC Type\n\nSG140, R0 (Tarvik Lab): SG140, R0 (Tarvik Lab)\nSG96, R0 (Tarvik Lab): SG96, R0 (Tarvik "
              "Lab)\nCC24 Passport: CC24 Passport");
    EXPECT_EQ(chart.strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"SG140, R0 (Tarvik Lab)", "SG96, R0 (Tarvik Lab)", "CC24 Passport"}));
    // The first chart is the default; the choice does not animate and a change asks for a new
    // render.
    EXPECT_EQ(chart.int_value(kOfxParamPropDefault), 0);
    EXPECT_EQ(chart.int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(chart.int_value(kOfxParamPropEvaluateOnChange), 1);
    expect_described(t, {"cc_Enabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 0});
}

// Unlike blur, the generator's switch defaults off whatever word 2 holds, every bit and none
// included.
TEST(ColorCheckerContext, TheGeneratorStartsOffWhateverFeatureWord2) {
    for (const std::uint32_t word2 : {0x0u, 0x80000000u, 0x30c080u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word2);
        InProcessDescriptor d;
        // Word 1 0x80000000 is the checker's bit, the sign bit.
        ofx::ColorCheckerContext(static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(word2), nullptr,
                                 nullptr)
            .define_params(d.desc(), OFX::eContextFilter);
        EXPECT_EQ(d.props("cc_Enabled").int_value(kOfxParamPropDefault), 0);
    }
}

TEST_F(ColorCheckerPanel, WritesTheChartAndTheSwitch) {
    // Read before any edit, so these are the instance's starting values.
    const State first = state_at(plugin(), 0);
    EXPECT_EQ(first.color_checker.chart, 0) << "a new instance shows the first chart";
    EXPECT_FALSE(first.color_checker.enabled) << "and the generator off";
    // Each row changes one parameter: chart 2, then the switch on, then chart 1, so the chart
    // changes while the generator is on too.
    expect_state_changes(*instance, {
        {"cc_Selector", "2", [](State& s) { s.color_checker.chart = 2; }},
        {"cc_Enabled", "true", [](State& s) { s.color_checker.enabled = true; }},
        {"cc_Selector", "1", [](State& s) { s.color_checker.chart = 1; }},
    });
}

TEST_F(ColorCheckerPanel, AChartIndexTheListLacksChoosesTheFirstChart) {
    ASSERT_EQ(instance->set_param("cc_Selector", "2"), kOfxStatReplyDefault);
    // The chart starts at 2, so a fall back to 0 can be seen.
    ASSERT_EQ(state_at(plugin(), 0).color_checker.chart, 2);
    // With three charts, 3 is one past the end, -1 is before it and 1000 is far past it; each,
    // sent as a plug-in edit, yields chart 0.
    for (const char* index : {"3", "-1", "1000"}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(change_param(*instance, "cc_Selector", index, kOfxChangePluginEdited), kOfxStatReplyDefault);
        EXPECT_EQ(state_at(plugin(), 1).color_checker.chart, 0);
    }
}

TEST_F(ColorCheckerPanel, EveryChartKeepsItsIndexAndOnlyAChartWithAFullTableCanBePainted) {
    // Projects store the option index: a chart without its full reference table stays chosen,
    // and whatever would paint it is refused its table instead of reading past it.
    struct chart_case {
        const char* option;
        std::int32_t index;
        bool has_table;
    };
    // In the order 1, 2, 0, so every step changes the index. Only chart 2 has a table, and it has
    // 4 entries.
    for (const auto& c : {chart_case{"1", 1, false}, chart_case{"2", 2, true}, chart_case{"0", 0, false}}) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(instance->set_param("cc_Selector", c.option), kOfxStatReplyDefault);
        const State state = state_at(plugin(), 1);
        EXPECT_EQ(state.color_checker.chart, c.index);
        const auto table = color_chart_table_of(state.color_checker.chart);
        EXPECT_EQ(table.has_value(), c.has_table);
        if (table) {
            EXPECT_EQ(table->size(), 4u);
        }
    }
}

TEST_F(ColorCheckerPanel, DisableAllToolsLeavesTheGeneratorOn) {
    // The generator is switched on first, so "Disable All Tools" is seen to leave it on.
    ASSERT_EQ(instance->set_param("cc_Enabled", "true"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("cc_Enabled"), "true");
    EXPECT_TRUE(state_at(plugin(), 1).color_checker.enabled);
}

TEST(ColorCheckerPanelWithoutParameters, ChartZeroAndTheSwitchUnchanged) {
    LocalPanel local;
    // Describes the checker's parameters into a local descriptor, then builds a second panel that
    // owns the local instance made from that description.
    const auto described_panel = std::make_shared<ofx::ColorCheckerContext>(0, 0, nullptr, nullptr);
    described_panel->define_params(local.descriptor(), OFX::eContextFilter);
    OFX::ImageEffect& owner = local.instance({"cc_Selector", "cc_Enabled"});
    const auto panel = std::make_shared<ofx::ColorCheckerContext>(0, 0, nullptr, &owner);
    State given;
    given.color_checker.chart = 2;
    given.color_checker.enabled = true;
    // The given chart 2 comes back as 0 while the enabled switch keeps the given true.
    const State state = panel->update_state(given, 0);
    EXPECT_EQ(state.color_checker.chart, 0);
    EXPECT_TRUE(state.color_checker.enabled);
}

} // namespace
} // namespace korvell::test
