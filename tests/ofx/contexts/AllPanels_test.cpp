// The test module with every panel (feature word 1 0xC03FFFFF) through the test host: every
// panel is made for the description and for each instance, and the instance marks every tool
// present.
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

// Each test gets a new fixture, so each loads its own copy of the module with every panel, under
// the bundle name "KorvellTestAllPanels".
class AllPanels : public ::testing::Test {
protected:
    PluginHost t{KORVELL_ALL_PANELS_MODULE, "KorvellTestAllPanels"};
};

TEST_F(AllPanels, DescribesInBothContexts) {
    ASSERT_TRUE(t.has_plugin());
    // describe() loads and describes the plug-in before the general context is asked for, so the
    // general context is described on the same plug-in that already knows the filter context.
    EXPECT_TRUE(t.describe(kOfxImageEffectContextFilter));
    EXPECT_EQ(t.plugin().describe_in_context(kOfxImageEffectContextGeneral), kOfxStatOK);
}

TEST_F(AllPanels, CommonPageAfterThePanels) {
    ASSERT_TRUE(t.describe());
    const auto& params = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params;
    // Asserted rather than expected so the find(...)->props dereferences below never run on a null
    // result.
    ASSERT_NE(params.find("propertiesGroup"), nullptr);
    EXPECT_EQ(params.find("propertiesGroup")->props->strings(kOfxParamPropPageChild),
              (std::vector<std::string>{"precisionComputation", "allDisableButton"}));
    // With the input panel the quality follows the input record's default precision (half).
    EXPECT_EQ(params.find("precisionComputation")->props->string_value(kOfxParamPropDefault), "half");
    // The common page's last child is also the last parameter described at all, which shows the
    // common page is described after every panel.
    EXPECT_EQ(params.order.back(), "allDisableButton");
}

TEST_F(AllPanels, InstanceMakesEveryPanelAndMarksEveryTool) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // interaction() gives the plug-in object behind the instance; its contexts are that instance's
    // panels, not the description's.
    auto& plugin = PluginHost::interaction(*instance);
    for (const auto& context : plugin.contexts().list()) {
        ASSERT_NE(context, nullptr);
        // A panel built without an owner passes every change through unchanged, so an instance
        // panel must point at this plug-in to react to its parameters.
        EXPECT_EQ(context->owner(), &plugin) << "an instance's panels read its parameters";
    }
    // Each include flag below is one selected panel marking its record present. Feature word 1
    // 0xC03FFFFF selects all 18 panels.
    const State state = plugin.working_state();
    EXPECT_TRUE(state.input.include);
    EXPECT_TRUE(state.input.enabled);
    EXPECT_TRUE(state.input.camera.include);
    EXPECT_TRUE(state.input.ca_reduction.include);
    EXPECT_TRUE(state.input.developer.include);
    EXPECT_TRUE(state.film.include);
    EXPECT_TRUE(state.film_compression.include);
    EXPECT_TRUE(state.expand.include);
    EXPECT_TRUE(state.print_options.include);
    EXPECT_TRUE(state.print_options.color_head.include);
    EXPECT_TRUE(state.print_options.print_media.include);
    EXPECT_TRUE(state.output.false_colors.include);
    EXPECT_TRUE(state.grain_options.include);
    EXPECT_TRUE(state.halation_options.include);
    EXPECT_TRUE(state.bloom_options.include);
    EXPECT_TRUE(state.vignette_options.include);
    EXPECT_TRUE(state.film_breath.include);
    EXPECT_TRUE(state.gate_weave.include);
    EXPECT_TRUE(state.film_damage.include);
    EXPECT_TRUE(state.overscan.include);
    EXPECT_TRUE(state.output.include);
    EXPECT_TRUE(state.blur.include);
    EXPECT_TRUE(state.color_checker.include);
    // Same default as the "half" the common page describes for precisionComputation above.
    EXPECT_TRUE(state.input.precision_half) << "the quality's default is half here";
}

} // namespace
} // namespace korvell::test
