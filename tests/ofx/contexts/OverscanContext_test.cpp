// The overscan panel through the test host: its page, the gate and shape selectors filled from
// the gate catalogue, the State it writes, user edits, "Disable All Tools" and a render inside the
// gate (build/pictures/panels/overscan.png: without and with the gate).
#include "core/states/FilmGateDefaults.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/gates_cache.h"
#include "ofx/contexts/OverscanContext.h"
#include "tests/gpu/GpuTest.h"
#include "tests/ofx/contexts/SameState.h"
#include "framework/processor/FeatureState.h"
#include "tests/ofx/contexts/LinkedPanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace korvell::test {
namespace {

// Names the plug-in module that the Overscan fixture loads.
constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";
constexpr const char* gate_selector = "overscanGateSelector";
constexpr const char* shape_selector = "overscanGateShapeShapeSelector";

/// The gates of the catalogue in its order.
std::vector<std::shared_ptr<const OverscanBundleDefinition>> catalogue() {
    // Takes the ids in the repository's order for an empty query and looks each one up by its
    // hash.
    std::vector<std::shared_ptr<const OverscanBundleDefinition>> gates;
    for (const auto id : gate_repo_instance().get_ids({})) gates.push_back(repo_get_by_hash(gate_repo_instance(), id));
    return gates;
}

std::vector<std::string> shape_ids(const OverscanBundleDefinition& gate) {
    std::vector<std::string> ids;
    for (const auto& shape : gate.shapes) ids.push_back(shape.state.id);
    return ids;
}

/// A gate of the catalogue other than the default one: one whose shapes have other ids where
/// there is one, so that a refill shows.
const OverscanBundleDefinition& other_gate() {
    // The lambda runs once per process and the gate is kept for every later call. It picks the
    // first gate that is not the default and whose list of shape ids differs from the default
    // gate's list. If there is no such gate, it takes the last gate of the catalogue.
    static const auto gate = [] {
        const auto gates = catalogue();
        const auto academy = shape_ids(*gate_repo_instance().get_by_id(default_gate_id));
        for (const auto& g : gates)
            if (g->id != default_gate_id && shape_ids(*g) != academy) return g;
        return gates.back();
    }();
    return *gate;
}

class Overscan : public ::testing::Test {
protected:
    const ofx::host::PropertySet& instance_props(ofx::host::Instance& instance, const std::string& name) {
        // The parameter is looked up and dereferenced without a check, so the name must exist on
        // the instance.
        return *instance.effect().params.find(name)->props;
    }

    PluginHost t{KORVELL_PLUGIN_MODULE, module_name};
};

TEST_F(Overscan, Page) {
    ASSERT_TRUE(t.describe());
    const auto& params = described_params(t);
    EXPECT_EQ(page_children(params, "overscanName"),
              (std::vector<std::string>{gate_selector, shape_selector, "overscanPerforationType",
                                        "overscanOrientation", "overscanExposure", "overscanScale",
                                        "overscanLensZoom", "overscanLensOffsetX", "overscanLensOffsetY",
                                        "overscanGateDefocus", "overscanGateChangingOn", "overscanFlip",
                                        "overscanEnabled"}));
    EXPECT_EQ(params.find("overscanName")->props->string_value(kOfxPropLabel), "Overscan");
    EXPECT_EQ(params.find("overscanName")->props->string_value(kOfxParamPropHint), "Overscan");

    struct selector {
        const char* name;
        const char* label;
        const char* hint;
    };
    // Both selectors are string choices that do not animate and re-render on change. Each one's
    // script name equals its parameter name.
    for (const selector& s : {selector{gate_selector, "Gate Type", "Choose Film Gate Type"},
                              selector{shape_selector, "Gate Shape", "Choose Film Gate Shape"}}) {
        SCOPED_TRACE(s.name);
        const auto& p = *params.find(s.name);
        EXPECT_EQ(p.type, kOfxParamTypeStrChoice);
        EXPECT_EQ(p.props->string_value(kOfxPropLabel), s.label);
        EXPECT_EQ(p.props->string_value(kOfxParamPropHint), s.hint);
        EXPECT_EQ(p.props->int_value(kOfxParamPropAnimates), 0);
        EXPECT_EQ(p.props->int_value(kOfxParamPropEvaluateOnChange), 1);
        EXPECT_EQ(p.props->string_value(kOfxParamPropScriptName), s.name);
    }
    // The gates are known at description, so that every host starts a new instance at the
    // default gate; the shapes depend on the gate and come per instance.
    EXPECT_EQ(params.find(gate_selector)->props->strings(kOfxParamPropChoiceEnum).size(), catalogue().size());
    EXPECT_EQ(params.find(gate_selector)->props->string_value(kOfxParamPropDefault), default_gate_id);
    // The shapes depend on the gate, so the description carries no shape options at all.
    EXPECT_TRUE(params.find(shape_selector)->props->strings(kOfxParamPropChoiceOption).empty());

    struct choice {
        const char* name;
        const char* label;
        std::vector<std::string> options;
    };
    for (const choice& c : {choice{"overscanPerforationType", "Perforation Mode", {"Negative", "Positive", "OFF"}},
                            choice{"overscanOrientation", "Film Orientation", {"Vertical", "Horizontal"}}}) {
        SCOPED_TRACE(c.name);
        const auto& p = *params.find(c.name)->props;
        EXPECT_EQ(p.string_value(kOfxPropLabel), c.label);
        // rfind with position 0 only matches at the start, so this checks that the hint begins
        // with the label.
        EXPECT_EQ(p.string_value(kOfxParamPropHint).rfind(c.label, 0), 0u);
        EXPECT_EQ(p.strings(kOfxParamPropChoiceOption), c.options);
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), 0);
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    }

    // expect_slider also requires the display range to equal the hard range, and the type to be a
    // scale.
    const SliderSpec sliders[] = {
        {"overscanExposure", "Exposure", "Scanner Exposure", 0, -2, 2, 0.01},
        {"overscanScale", "Scale", "Film Gate Scale Factor", 0, 0, 100, 0.1},
        {"overscanLensZoom", "Lens Zoom", "Film Overscan Lens Zoom", 100, 0, 100, 0.1},
        {"overscanLensOffsetX", "Offset X", "Film Overscan Offset X", 0, -100, 100, 0.1},
        {"overscanLensOffsetY", "Offset Y", "Film Overscan Offset Y", 0, -100, 100, 0.1},
        {"overscanGateDefocus", "Gate Defocus", "Film Gate Defocus", 0, 0, 100, 0.1},
    };
    for (const auto& s : sliders) expect_slider(params, s);

    struct toggle {
        const char* name;
        const char* label;
        int value;
    };
    // "overscanGateChangingOn" is described as "Static Gate" and defaults on, as does the
    // "Enabled" switch. "Flip" defaults off.
    for (const toggle& s : {toggle{"overscanGateChangingOn", "Static Gate", 1}, toggle{"overscanFlip", "Flip", 0},
                            toggle{"overscanEnabled", "Enabled", 1}}) {
        SCOPED_TRACE(s.name);
        const auto& p = *params.find(s.name)->props;
        EXPECT_EQ(p.string_value(kOfxPropLabel), s.label);
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), s.value);
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    }
}

TEST(OverscanDescription, EnableDefaultFollowsFeatureWord2) {
    // The panel is described in this process with word1 0x200000 and word2 0. With those words,
    // the enable switch is expected to default to 0.
    EXPECT_EQ(describe_panel<ofx::OverscanContext>(0x200000, 0)
                  ->params().find("overscanEnabled")->props->int_value(kOfxParamPropDefault),
              0);
}

TEST_F(Overscan, InstanceFillsTheSelectorsFromTheCatalogue) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    std::vector<std::string> ids, names;
    for (const auto& gate : catalogue()) {
        ids.push_back(gate->id);
        names.push_back(gate->name);
    }
    // The test needs more than one gate; otherwise the order of the catalogue would not be
    // checked.
    ASSERT_GT(ids.size(), 1u);
    const auto& gates = instance_props(*instance, gate_selector);
    EXPECT_EQ(gates.strings(kOfxParamPropChoiceEnum), ids);
    EXPECT_EQ(gates.strings(kOfxParamPropChoiceOption), names);
    EXPECT_EQ(gates.string_value(kOfxParamPropDefault), default_gate_id);
    EXPECT_EQ(instance->param_value(gate_selector), default_gate_id);

    // The shape selector is filled from the default gate's shapes. The first option and the
    // selected value must both be the neat normal shape.
    const auto academy = gate_repo_instance().get_by_id(default_gate_id);
    ASSERT_NE(academy, nullptr);
    const auto& shapes = instance_props(*instance, shape_selector);
    EXPECT_EQ(shapes.strings(kOfxParamPropChoiceEnum), shape_ids(*academy));
    EXPECT_EQ(shapes.strings(kOfxParamPropChoiceOption).front(), "Neat Normal");
    EXPECT_EQ(shapes.string_value(kOfxParamPropDefault), "film_gate_neat_normal");
    EXPECT_EQ(instance->param_value(shape_selector), "film_gate_neat_normal");

    const states::Overscan state = PluginHost::interaction(*instance).current_render_state().overscan;
    EXPECT_EQ(state.id, default_gate_id);
    EXPECT_EQ(state.gate_shape_id, "film_gate_neat_normal");
    EXPECT_EQ(state.perforation_mode, 0);
    EXPECT_EQ(state.film_orientation, 0);
    EXPECT_TRUE(state.enabled) << "this build's word 2 has the overscan bit";
}

TEST_F(Overscan, ASavedGateAndShapeSurviveInstanceCreation) {
    const OverscanBundleDefinition& gate = other_gate();
    ASSERT_NE(gate.id, default_gate_id);
    // At least three shapes are needed, because the first row saves the shape at index 2.
    ASSERT_GE(gate.shapes.size(), 3u);
    struct row {
        const char* name;
        std::string saved_shape;
        std::string expected_shape;
    };
    const row rows[] = {
        {"a shape of the gate stays", gate.shapes[2].state.id, gate.shapes[2].state.id},
        {"a shape the gate lacks falls back to the first", "no_such_shape", gate.shapes[0].state.id},
        {"no saved shape: the first", "", gate.shapes[0].state.id},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row restores a fresh instance with the same gate, so the rows do not affect each
        // other.
        auto instance = restored_instance(t, {{gate_selector, gate.id}, {shape_selector, r.saved_shape}});
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->param_value(gate_selector), gate.id);
        EXPECT_EQ(instance->param_value(shape_selector), r.expected_shape);
        EXPECT_EQ(instance_props(*instance, shape_selector).strings(kOfxParamPropChoiceEnum), shape_ids(gate));
        const states::Overscan state = PluginHost::interaction(*instance).current_render_state().overscan;
        EXPECT_EQ(state.id, gate.id);
        EXPECT_EQ(state.gate_shape_id, r.expected_shape);
    }
}

TEST_F(Overscan, AGateTheCatalogueLacksLeavesNoShapes) {
    // An unknown gate id is kept as saved. No shapes can be offered for it, so the shape options
    // stay empty.
    auto instance = restored_instance(t, {{gate_selector, "no_such_gate"}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->param_value(gate_selector), "no_such_gate");
    EXPECT_TRUE(instance_props(*instance, shape_selector).strings(kOfxParamPropChoiceOption).empty());
}

TEST_F(Overscan, StateOfEachParameter) {
    struct row {
        const char* name;
        const char* value;
        std::function<float(const states::Overscan&)> field;
        float expected;
    };
    // Turns a bool into 1 or 0 so that switches compare as floats in the same table.
    const auto flag = [](bool b) { return b ? 1.f : 0.f; };
    const row rows[] = {
        {"overscanScale", "40", [](const auto& o) { return o.scale.value; }, 40},
        {"overscanLensZoom", "60", [](const auto& o) { return o.lens_zoom.value; }, 60},
        {"overscanLensOffsetX", "-30", [](const auto& o) { return o.offset_x.value; }, -30},
        {"overscanLensOffsetY", "25", [](const auto& o) { return o.offset_y.value; }, 25},
        {"overscanGateDefocus", "12.5", [](const auto& o) { return o.gate_defocus.value; }, 12.5f},
        {"overscanExposure", "-1.25", [](const auto& o) { return o.exposure; }, -1.25f},
        {"overscanGateChangingOn", "false", [&](const auto& o) { return flag(o.static_gate); }, 0},
        {"overscanFlip", "true", [&](const auto& o) { return flag(o.flip); }, 1},
        {"overscanEnabled", "false", [&](const auto& o) { return flag(o.enabled); }, 0},
        {"overscanPerforationType", "1", [](const auto& o) { return float(o.perforation_mode); }, 1},
        {"overscanPerforationType", "2", [](const auto& o) { return float(o.perforation_mode); }, 2},
        {"overscanOrientation", "1", [](const auto& o) { return float(o.film_orientation); }, 1},
        // Options an old project or a host may hand: option 0 stands in.
        {"overscanPerforationType", "7", [](const auto& o) { return float(o.perforation_mode); }, 0},
        {"overscanPerforationType", "-1", [](const auto& o) { return float(o.perforation_mode); }, 0},
        {"overscanOrientation", "2", [](const auto& o) { return float(o.film_orientation); }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " = " + r.value);
        // Each row restores its own instance with that single value, so the rows do not leak into
        // one another.
        auto instance = restored_instance(t, {{r.name, r.value}});
        ASSERT_NE(instance, nullptr);
        EXPECT_FLOAT_EQ(r.field(PluginHost::interaction(*instance).current_render_state().overscan), r.expected);
    }
}

TEST_F(Overscan, DefaultsAreWhatTheChainsExpectOfThisBuild) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    const states::Overscan got = PluginHost::interaction(*instance).current_render_state().overscan;
    const states::Overscan expected = processor::build_state().overscan;
    // Besides whole-record equality, enabled and include are compared on their own, so a failure
    // names the field that differs.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.enabled, expected.enabled);
    EXPECT_EQ(got.include, expected.include);
}

TEST_F(Overscan, UserEditsOfTheSelectorsAndTheSwitch) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    const OverscanBundleDefinition& gate = other_gate();

    // The shape is edited while the default gate is still selected, so the shape is one of that
    // gate's shapes.
    ASSERT_EQ(instance->set_param(shape_selector, "film_gate_neat_rounded"), kOfxStatReplyDefault);
    EXPECT_EQ(plugin.working_state().overscan.gate_shape_id, "film_gate_neat_rounded");

    // Picking another gate refills the shape choices with that gate's shapes and selects its first
    // shape.
    ASSERT_EQ(instance->set_param(gate_selector, gate.id), kOfxStatReplyDefault);
    EXPECT_EQ(plugin.working_state().overscan.id, gate.id) << "at once, before any frame";
    EXPECT_EQ(instance_props(*instance, shape_selector).strings(kOfxParamPropChoiceEnum), shape_ids(gate));
    EXPECT_EQ(instance->param_value(shape_selector), gate.shapes.front().state.id) << "a new gate starts at its first";

    ASSERT_EQ(instance->set_param("overscanEnabled", "false"), kOfxStatReplyDefault);
    EXPECT_FALSE(plugin.working_state().overscan.enabled);
    ASSERT_EQ(instance->set_param("overscanEnabled", "true"), kOfxStatReplyDefault);
    EXPECT_TRUE(plugin.working_state().overscan.enabled);
    // After these edits, the working state and the render state must agree.
    EXPECT_TRUE(same_state(plugin.working_state(), plugin.current_render_state()));
}

TEST_F(Overscan, OtherReasonsChangeNothing) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    const OverscanBundleDefinition& gate = other_gate();
    // The values are written straight into the parameters, so no change action runs while they are
    // set.
    instance->effect().params.find(shape_selector)->text = "film_gate_neat_rounded";
    instance->effect().params.find(gate_selector)->text = gate.id;
    instance->effect().params.find("overscanEnabled")->numbers = {0};
    // The same three changes are announced with each non-user reason. After each round, State must
    // still hold the instance's defaults.
    for (const char* reason : {kOfxChangePluginEdited, kOfxChangeTime}) {
        SCOPED_TRACE(reason);
        ASSERT_EQ(instance->instance_changed(gate_selector, kOfxTypeParameter, reason), kOfxStatReplyDefault);
        ASSERT_EQ(instance->instance_changed(shape_selector, kOfxTypeParameter, reason), kOfxStatReplyDefault);
        ASSERT_EQ(instance->instance_changed("overscanEnabled", kOfxTypeParameter, reason), kOfxStatReplyDefault);
        EXPECT_EQ(plugin.working_state().overscan.id, default_gate_id);
        EXPECT_EQ(plugin.working_state().overscan.gate_shape_id, "film_gate_neat_normal");
        EXPECT_TRUE(plugin.working_state().overscan.enabled);
        // The shape still shows the text written above. A refill would have reset it to the gate's
        // first shape.
        EXPECT_EQ(instance->param_value(shape_selector), "film_gate_neat_rounded") << "the shapes were not refilled";
    }
}

TEST_F(Overscan, DisableAllTools) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    // This build's defaults start with the overscan switch on, so there is something for "Disable
    // All Tools" to clear.
    ASSERT_TRUE(plugin.working_state().overscan.enabled);
    ASSERT_EQ(instance->instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_FALSE(plugin.working_state().overscan.enabled);
    EXPECT_EQ(instance->param_value("overscanEnabled"), "false");
}

// A panel without parameters (made without an owner) still writes its switch, as off; the rest
// of the record stays.
TEST(OverscanWithoutParameters, TheSwitchReadsOffAndTheRestStays) {
    // The panel is built without an owner, so it has no parameters to read.
    ofx::OverscanContext panel(0x30d000, 0x30c080, nullptr, nullptr);
    State given;
    given.overscan.enabled = true;
    given.overscan.id = "some_gate";
    given.overscan.film_orientation = 1;
    // update_state writes only the switch, as off. The saved gate id and the orientation pass
    // through unchanged.
    const State updated = panel.update_state(given, 0);
    EXPECT_FALSE(updated.overscan.enabled);
    EXPECT_EQ(updated.overscan.id, "some_gate");
    EXPECT_EQ(updated.overscan.film_orientation, 1);
    // disable is given no parameters. It too must leave the switch off.
    EXPECT_FALSE(panel.disable(given, {}, "allDisableButton").overscan.enabled);
}

/// A host of OpenFX 1.4 keeps the selectors as plain choices: a project saves option indices.
TEST_F(Overscan, RenderFramesThePictureInADarkGate) {
    // The card is 480 by 270, so the checks below use bands 12 pixels wide and a middle box of 96
    // by 54.
    constexpr int width = 480, height = 270;
    const auto card = card_frame(width, height);
    // Film breath, weave and damage held still, so that the two renders differ by the gate alone.
    const std::vector<std::pair<std::string, std::string>> still = {
        {"filmBreathEnabled", "false"}, {"gateWeaveEnabled", "false"}, {"filmDamageEnabled", "false"}};
    // Each call restores its own instance with the still values and one value of overscanEnabled.
    auto with = [&](const char* overscan) {
        auto values = still;
        values.emplace_back("overscanEnabled", overscan);
        return restored_instance(t, values, card);
    };
    auto plain = with("false");
    auto gated = with("true");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(gated, nullptr);
    // Both instances get the same card and differ only in the overscan switch.
    const auto before = rendered(*plain);
    const auto after = rendered(*gated);
    ASSERT_EQ(after.width, width);
    ASSERT_EQ(after.height, height);
    write_strip("overscan", {before, after});
    // The film's edge beside the gate: dark where the card was grey, whatever the perforations add.
    const int band = width / 40;
    for (const int x0 : {0, width - band}) {
        SCOPED_TRACE(testing::Message() << "band at x " << x0);
        // The edge band after must average less than 30% of the same band before.
        EXPECT_LT(box_mean(after, x0, 0, x0 + band, height), 0.3 * box_mean(before, x0, 0, x0 + band, height));
    }
    // Inside the gate the picture stays: the middle keeps most of its level.
    const int cx = width / 10, cy = height / 10;
    const double middle = box_mean(after, width / 2 - cx, height / 2 - cy, width / 2 + cx, height / 2 + cy) /
                          box_mean(before, width / 2 - cx, height / 2 - cy, width / 2 + cx, height / 2 + cy);
    // The middle must keep between 60% and 160% of its level before.
    EXPECT_GT(middle, 0.6);
    EXPECT_LT(middle, 1.6);
}

TEST(OverscanOn14Host, SavedIndicesSurviveInstanceCreation) {
    ofx::host::HostOptions options;
    options.profile = ofx::host::HostProfile::openfx_1_4;
    PluginHost t{KORVELL_PLUGIN_MODULE, module_name, options};
    const auto gates = catalogue();
    // last is the catalogue's final index, and that gate must not be the default, or the check
    // would prove nothing.
    const std::size_t last = gates.size() - 1;
    ASSERT_NE(gates[last]->id, default_gate_id);
    // On this profile the selectors are saved as option indices, so the saved values are index
    // strings. The gate is the last one and the shape is its third.
    auto instance = restored_instance(t, {{gate_selector, std::to_string(last)}, {shape_selector, "2"}});
    ASSERT_NE(instance, nullptr);
    const states::Overscan state = PluginHost::interaction(*instance).current_render_state().overscan;
    // The indices are turned back into the gate's id and into the id of that gate's third shape.
    EXPECT_EQ(state.id, gates[last]->id);
    EXPECT_EQ(state.gate_shape_id, gates[last]->shapes[2].state.id);

    // An instance restored with no saved values starts at the default gate.
    auto fresh = restored_instance(t, {});
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(PluginHost::interaction(*fresh).current_render_state().overscan.id, default_gate_id);
}

/// A saved node as hosts load it: gate and shape are set before the instance is made, and a host
/// of OpenFX 1.4 then announces each as the user's edit, in the order it saved them. The gate's
/// announcement leaves it where the panel saw it and must not set the saved shape back to the
/// gate's first; a gate the user then picks still does.
TEST(OverscanSavedNode, KeepsItsGateAndShapeOnEachHost) {
    const auto gates = catalogue();
    const OverscanBundleDefinition& gate = other_gate();
    ASSERT_GE(gate.shapes.size(), 3u);
    // The gate's position in the catalogue is found by searching and subtracting begin. If the
    // gate were absent, the result would equal the catalogue's size.
    const auto gate_index = std::find_if(gates.begin(), gates.end(), [&](const auto& g) { return g->id == gate.id; }) -
                            gates.begin();
    const auto default_index =
        std::find_if(gates.begin(), gates.end(), [](const auto& g) { return g->id == default_gate_id; }) -
        gates.begin();
    const auto academy = gate_repo_instance().get_by_id(default_gate_id);
    ASSERT_NE(academy, nullptr);
    for (const auto profile : {ofx::host::HostProfile::openfx_1_5, ofx::host::HostProfile::openfx_1_4}) {
        ofx::host::HostOptions options;
        options.profile = profile;
        PluginHost t{KORVELL_PLUGIN_MODULE, module_name, options};
        // The values as the host keeps them: ids, or option indices on a host of plain choices.
        const bool indices = profile == ofx::host::HostProfile::openfx_1_4;
        // The values are saved in the form each profile keeps them: ids on 1.5, index strings on
        // 1.4.
        const std::string saved_gate = indices ? std::to_string(gate_index) : gate.id;
        const std::string saved_shape = indices ? "2" : gate.shapes[2].state.id;
        const std::string picked_gate = indices ? std::to_string(default_index) : std::string(default_gate_id);
        for (const bool gate_first : {true, false}) {
            SCOPED_TRACE(testing::Message() << ofx::host::host_profile_name(profile)
                                            << (gate_first ? ", gate saved first" : ", shape saved first"));
            std::vector<std::pair<std::string, std::string>> saved{{gate_selector, saved_gate},
                                                                   {shape_selector, saved_shape}};
            // Swapping the pair saves the shape before the gate. The 1.4 host then announces the
            // shape first.
            if (!gate_first) std::swap(saved[0], saved[1]);
            auto instance = restored_instance(t, saved);
            ASSERT_NE(instance, nullptr);
            auto& plugin = PluginHost::interaction(*instance);
            // The shape parameter keeps its saved text, whether an index or an id, and the state
            // resolves it to the third shape's id.
            EXPECT_EQ(instance->param_value(shape_selector), saved_shape);
            EXPECT_EQ(plugin.working_state().overscan.gate_shape_id, gate.shapes[2].state.id);
            const states::Overscan state = plugin.current_render_state().overscan;
            EXPECT_EQ(state.id, gate.id);
            EXPECT_EQ(state.gate_shape_id, gate.shapes[2].state.id);

            // Once the instance exists, a user picking the default gate resets the shape to that
            // gate's first: index "0" on 1.4, or the id on 1.5.
            ASSERT_EQ(instance->set_param(gate_selector, picked_gate), kOfxStatReplyDefault);
            EXPECT_EQ(plugin.working_state().overscan.id, default_gate_id);
            EXPECT_EQ(instance->param_value(shape_selector), indices ? "0" : academy->shapes.front().state.id)
                << "a picked gate starts at its first shape";
        }
    }
}

TEST(OverscanOnAHostWithoutKeyDeletion, InstanceIsMade) {
    ofx::host::HostOptions options;
    // The host leaves out paramDeleteAllKeys. Instance creation must still succeed and pick the
    // default shape.
    options.missing_functions = {"paramDeleteAllKeys"};
    PluginHost t{KORVELL_PLUGIN_MODULE, module_name, options};
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->param_value(shape_selector), "film_gate_neat_normal");
}

/// The gates cache is process-wide: the plug-in linked into this program shares it with the test.
TEST(OverscanGatesCache, SwitchingOverscanOffEmptiesIt) {
    // LinkedPluginHost runs the plug-in linked into this program, so the test sees the same
    // gates_cache_instance() as the plug-in.
    LinkedPluginHost t;
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // Filling the cache needs the shared OpenCL queue. Without a device, the test stops here.
    ASSERT_NE(shared_queue(), nullptr) << "no OpenCL device";
    gates_cache& cache = gates_cache_instance();
    // Asks the cache for the default gate's split at 96 by 54. The fill counts only if a split
    // comes back and the cache then holds splits and memory.
    const auto fill = [&] {
        const auto split = cache.get_gate_split(shared_queue(), gate_repo_instance().get_by_id(default_gate_id),
                                                states::Overscan{}, desc_2d(96, 54), false);
        return split != nullptr && cache.split_count() > 0 && cache.memory_size() > 0;
    };
    ASSERT_TRUE(fill());
    const std::size_t held = cache.split_count();
    ASSERT_EQ(instance->set_param("overscanEnabled", "true"), kOfxStatReplyDefault);
    EXPECT_EQ(cache.split_count(), held) << "switching on keeps the pictures";
    ASSERT_EQ(instance->set_param("overscanEnabled", "false"), kOfxStatReplyDefault);
    EXPECT_EQ(cache.split_count(), 0u);
    EXPECT_EQ(cache.memory_size(), 0u);

    ASSERT_TRUE(fill());
    // The switch is written directly and then announced as a plug-in edit. A change that does not
    // come from the user must leave the cache filled.
    instance->effect().params.find("overscanEnabled")->numbers = {0};
    ASSERT_EQ(instance->instance_changed("overscanEnabled", kOfxTypeParameter, kOfxChangePluginEdited),
              kOfxStatReplyDefault);
    EXPECT_GT(cache.split_count(), 0u) << "only a user's switch empties it";
}

} // namespace
} // namespace korvell::test
