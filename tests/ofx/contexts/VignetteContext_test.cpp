// The vignette panel through the test host: its page, the State it writes, the centre turned for
// a horizontal film, and "Disable All Tools".
#include "framework/processor/FeatureState.h"
#include "ofx/contexts/VignetteContext.h"
#include "tests/ofx/contexts/LinkedPanelTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvell::test {
namespace {

// Module name handed to the test host together with KORVELL_PLUGIN_MODULE. The default-value
// expectations below, such as the vignette switch starting off, hold for the build this selects.
constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";

// Each test gets a fresh PluginHost, so described parameters and instances never carry over from
// one test to the next.
class Vignette : public ::testing::Test {
protected:
    PluginHost t{KORVELL_PLUGIN_MODULE, module_name};
};

// Checks the page's children in their described order, then checks each slider's label, hint and
// the numbers listed for it through expect_slider.
TEST_F(Vignette, PageAndSliders) {
    ASSERT_TRUE(t.describe());
    const auto& params = described_params(t);
    // Vector equality is element by element, so the same children in another order also fail.
    EXPECT_EQ(page_children(params, "vignetteGroup"),
              (std::vector<std::string>{"vignetteExposure", "vignetteGradientSize", "vignetteGradientFeather",
                                        "vignettePositionInteraction", "vignetteRatio", "vignettePosition",
                                        "vignetteMaskMode", "vignetteEnabled"}));
    const auto& page = *params.find("vignetteGroup")->props;
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Vignette");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Vignette");

    const SliderSpec sliders[] = {
        {"vignetteExposure", "Exposure", "Apply Vignette Exposure", -0.25, -2, 2, 1},
        {"vignetteGradientSize", "Size", "Apply Vignette Size", 50, 0, 100, 1},
        {"vignetteGradientFeather", "Feather", "Apply Vignette Feather", 100, 0, 100, 1},
        {"vignetteRatio", "Aspect Ratio", "Apply Vignette Aspect Ratio", 0, -100, 100, 1},
    };
    for (const auto& s : sliders) expect_slider(params, s);
}

// The centre is a 2D double whose default is the origin, with value and display range from -1 to 1
// on both axes and a step of 0.01.
TEST_F(Vignette, CentreSwitchesAndEnable) {
    ASSERT_TRUE(t.describe());
    const auto& params = described_params(t);
    const auto& centre = *params.find("vignettePosition");
    EXPECT_EQ(centre.type, kOfxParamTypeDouble2D);
    EXPECT_EQ(centre.props->string_value(kOfxPropLabel), "Center");
    EXPECT_EQ(centre.props->string_value(kOfxParamPropHint), "Position of Vignette Center");
    EXPECT_EQ(centre.props->doubles(kOfxParamPropDefault), (std::vector<double>{0, 0}));
    EXPECT_EQ(centre.props->doubles(kOfxParamPropMin), (std::vector<double>{-1, -1}));
    EXPECT_EQ(centre.props->doubles(kOfxParamPropMax), (std::vector<double>{1, 1}));
    EXPECT_EQ(centre.props->doubles(kOfxParamPropDisplayMin), (std::vector<double>{-1, -1}));
    EXPECT_EQ(centre.props->doubles(kOfxParamPropDisplayMax), (std::vector<double>{1, 1}));
    EXPECT_DOUBLE_EQ(centre.props->double_value(kOfxParamPropIncrement), 0.01);
    EXPECT_EQ(centre.props->int_value(kOfxParamPropUseHostOverlayHandle), 0) << "this host has no handle of its own";

    const auto& interaction = *params.find("vignettePositionInteraction")->props;
    EXPECT_EQ(interaction.string_value(kOfxPropLabel), "Interaction");
    // The interaction parameter is secret, so it has no visible control. It still reaches the
    // State, as the rows of StateOfEachParameter show.
    EXPECT_EQ(interaction.int_value(kOfxParamPropSecret), 1);
    EXPECT_EQ(interaction.int_value(kOfxParamPropDefault), 0);
    EXPECT_EQ(params.find("vignetteMaskMode")->props->string_value(kOfxPropLabel), "Mask Mode");
    EXPECT_EQ(params.find("vignetteMaskMode")->props->int_value(kOfxParamPropDefault), 0);
    const auto& enabled = *params.find("vignetteEnabled")->props;
    EXPECT_EQ(enabled.string_value(kOfxPropLabel), "Enabled");
    EXPECT_EQ(enabled.int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(enabled.int_value(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(enabled.int_value(kOfxParamPropDefault), 0) << "this build's word 2 lacks the vignette bit";
}

// With 0x1000 in both feature arguments, the enable switch defaults to 1. With the second argument
// 0, it defaults to 0. In these two cases the default follows the second argument.
TEST(VignetteDescription, EnableDefaultFollowsFeatureWord2) {
    EXPECT_EQ(describe_panel<ofx::VignetteContext>(0x1000, 0x1000)
                  ->params().find("vignetteEnabled")->props->int_value(kOfxParamPropDefault),
              1);
    EXPECT_EQ(describe_panel<ofx::VignetteContext>(0x1000, 0)
                  ->params().find("vignetteEnabled")->props->int_value(kOfxParamPropDefault),
              0);
}

// Each row restores a fresh instance with one parameter set and reads one field back as a float,
// with switches mapped to 1 or 0. A fresh instance keeps one row's value out of another row's
// check.
TEST_F(Vignette, StateOfEachParameter) {
    struct row {
        const char* name;
        const char* value;
        std::function<float(const states::Vignette&)> field;
        float expected;
    };
    const row rows[] = {
        {"vignetteEnabled", "true", [](const auto& v) { return v.enabled ? 1.f : 0.f; }, 1},
        {"vignetteMaskMode", "true", [](const auto& v) { return v.mask_view.mode ? 1.f : 0.f; }, 1},
        {"vignettePositionInteraction", "true", [](const auto& v) { return v.position.in_progress ? 1.f : 0.f; }, 1},
        {"vignetteExposure", "1.5", [](const auto& v) { return v.exposure.value; }, 1.5f},
        {"vignetteGradientSize", "20", [](const auto& v) { return v.gradient[0].value; }, 20},
        {"vignetteGradientFeather", "30", [](const auto& v) { return v.gradient[1].value; }, 30},
        {"vignetteRatio", "-40", [](const auto& v) { return v.ratio.value; }, -40},
        {"vignettePosition", "0.5,0.25", [](const auto& v) { return v.position.coord[0]; }, 0.5f},
        {"vignettePosition", "0.5,0.25", [](const auto& v) { return v.position.coord[1]; }, 0.25f},
    };
    const states::Vignette defaults;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " = " + r.value);
        auto instance = restored_instance(t, {{r.name, r.value}});
        ASSERT_NE(instance, nullptr);
        const states::Vignette v = PluginHost::interaction(*instance).current_render_state().vignette_options;
        EXPECT_FLOAT_EQ(r.field(v), r.expected);
        // Without this guard, a row whose value equals the default would pass even if the
        // parameter never reached the State.
        EXPECT_NE(r.field(defaults), r.expected) << "the row must change the field";
        EXPECT_EQ(v.opacity, defaults.opacity) << "the panel has no opacity";
    }
}

// With orientation 1 and overscan on, the centre (0.5, 0.25) comes out as (0.25, -0.5). The new x
// is the old y, and the new y is the negated old x. If either condition is missing, the
// coordinates pass through unchanged.
TEST_F(Vignette, CentreTurnsWithAHorizontalFilm) {
    struct row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> overscan;
        std::array<float, 2> expected;
    };
    const row rows[] = {
        {"horizontal, overscan on", {{"overscanOrientation", "1"}, {"overscanEnabled", "true"}}, {0.25f, -0.5f}},
        {"vertical", {{"overscanOrientation", "0"}, {"overscanEnabled", "true"}}, {0.5f, 0.25f}},
        {"horizontal, overscan off", {{"overscanOrientation", "1"}, {"overscanEnabled", "false"}}, {0.5f, 0.25f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Copied because the row is const; the centre is appended last, after the overscan values.
        auto values = r.overscan;
        values.emplace_back("vignettePosition", "0.5,0.25");
        auto instance = restored_instance(t, values);
        ASSERT_NE(instance, nullptr);
        const auto& coord = PluginHost::interaction(*instance).current_render_state().vignette_options.position.coord;
        EXPECT_FLOAT_EQ(coord[0], r.expected[0]);
        EXPECT_FLOAT_EQ(coord[1], r.expected[1]);
    }
}

// Setting two parameters with set_param must leave the vignette in working_state exactly as it was
// before the calls.
TEST_F(Vignette, AChangeWaitsForTheNextFrame) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    const State before = plugin.working_state();
    ASSERT_EQ(instance->set_param("vignetteExposure", "1"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("vignetteEnabled", "true"), kOfxStatReplyDefault);
    EXPECT_EQ(plugin.working_state().vignette_options, before.vignette_options);
}

// A user-edited change on allDisableButton clears the vignette switch in working_state and also
// writes "false" back to the parameter, so the State and the panel's control agree afterwards.
TEST_F(Vignette, DisableAllTools) {
    auto instance = restored_instance(t, {{"vignetteEnabled", "true"}});
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    ASSERT_TRUE(plugin.working_state().vignette_options.enabled);
    ASSERT_EQ(instance->instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_FALSE(plugin.working_state().vignette_options.enabled);
    EXPECT_EQ(instance->param_value("vignetteEnabled"), "false");
}

// A panel without parameters (made without an owner) still writes its switches, as off; the
// sliders it lacks leave their fields.
TEST(VignetteWithoutParameters, SwitchesReadOffAndSlidersLeaveTheirFields) {
    // Both trailing pointers are null, so the panel is built with no parameters to read.
    ofx::VignetteContext panel(0x30d000, 0x30c080, nullptr, nullptr);
    State given;
    given.vignette_options.enabled = true;
    given.vignette_options.mask_view.mode = true;
    given.vignette_options.position.in_progress = true;
    given.vignette_options.exposure.value = 1.5f;
    given.vignette_options.position.coord = {0.5f, 0.25f};
    // With nothing to read, update_state sets the three switches to false but keeps the exposure
    // and centre from the given State.
    const states::Vignette v = panel.update_state(given, 0).vignette_options;
    EXPECT_FALSE(v.enabled);
    EXPECT_FALSE(v.mask_view.mode);
    EXPECT_FALSE(v.position.in_progress);
    EXPECT_FLOAT_EQ(v.exposure.value, 1.5f);
    EXPECT_EQ(v.position.coord, (std::array{0.5f, 0.25f}));
    // disable still clears the switch when the panel has no parameters.
    EXPECT_FALSE(panel.disable(given, {}, "allDisableButton").vignette_options.enabled);
}

// The State of a fresh instance must equal processor::build_state for the vignette, so the
// described defaults start where the processing chains do.
TEST_F(Vignette, DefaultsAreWhatTheChainsExpectOfThisBuild) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(PluginHost::interaction(*instance).current_render_state().vignette_options,
              processor::build_state().vignette_options);
}

TEST_F(Vignette, RenderDarkensTheCornersAroundTheCentre) {
    constexpr int width = 480, height = 270;
    const auto card = card_frame(width, height);
    // Without the gate, so that the corners show the picture.
    auto plain = restored_instance(t, {{"overscanEnabled", "false"}}, card);
    auto vignetted = restored_instance(t,
                                       {{"overscanEnabled", "false"},
                                        {"vignetteEnabled", "true"},
                                        {"vignetteExposure", "-1.5"},
                                        {"vignetteGradientSize", "70"}},
                                       card);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(vignetted, nullptr);
    const auto before = rendered(*plain);
    const auto after = rendered(*vignetted);
    ASSERT_EQ(after.width, width);
    write_strip("vignette", {before, after});
    // Sample boxes are a tenth of the frame on each side, 48 by 27 pixels here.
    const int cx = width / 10, cy = height / 10;
    // Dividing the vignetted mean by the plain mean over the same box cancels the card's own
    // brightness, so the result measures only the vignette's effect.
    const auto ratio = [&](int x0, int y0) {
        return box_mean(after, x0, y0, x0 + cx, y0 + cy) / box_mean(before, x0, y0, x0 + cx, y0 + cy);
    };
    const double centre = ratio(width / 2 - cx / 2, height / 2 - cy / 2);
    EXPECT_GT(centre, 0.9) << "the centre keeps its exposure";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - cx, 0}, std::pair{0, height - cy},
                               std::pair{width - cx, height - cy}}) {
        SCOPED_TRACE(testing::Message() << "corner at " << x << ", " << y);
        // Each corner must fall below 70% of the centre's ratio. For example, with a centre of
        // 0.95 each corner must stay under 0.665.
        EXPECT_LT(ratio(x, y), 0.7 * centre);
    }
}

} // namespace
} // namespace korvell::test
