// The LUT export panel: its page and parameters in the module with every panel, the export record
// it writes for a frame, and that record in the preset file the export button hands to the LUT
// generator (a stand-in in the test bundle).
#include "ofx/contexts/ExportContext.h"
#include "tests/ofx/contexts/PanelTest.h"
#include "tests/ofx/plugin/HelperStandIns.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korvell::test {
namespace {

/// An option of the export, not of the look: labels, default, and it neither animates nor
/// renders again when changed.
void expect_export_option(const ofx::host::PropertySet& p, const std::string& label, int default_value) {
    // Each option is checked through this one helper, so the trace names the label that failed.
    SCOPED_TRACE(label);
    EXPECT_EQ(p.string_value(kOfxPropLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), label);
    // Each property is read as its first int; 0 for both flags is what the option's existing
    // comment describes.
    EXPECT_EQ(p.int_value(kOfxParamPropDefault, 0, -1), default_value);
    EXPECT_EQ(p.int_value(kOfxParamPropAnimates, 0, -1), 0);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange, 0, -1), 0);
}

// Each test makes its own instance. Members are built in declaration order, so TEMP already points
// at the fresh temporary directory when the host t is constructed.
class ExportPanel : public ::testing::Test {
protected:
    // This reads the State the plugin writes for frame 0 from its current parameters. It
    // dereferences instance, so only tests that have made one may call it.
    State frame_state() { return state_at(PluginHost::interaction(*instance), 0); }

    TempDir temp;
    ScopedEnv temp_env{"TEMP", temp.str()};
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
};

// Only the host's describe action runs here. No instance is made, so the defaults come from the
// descriptors alone.
TEST_F(ExportPanel, PageChildrenAndOptions) {
    ASSERT_TRUE(t.describe());
    const auto& page = described(t, "exportGroup");
    EXPECT_EQ(page.string_value(kOfxParamPropType), kOfxParamTypePage);
    expect_page(page, "LUT Generator", "LUT Generator", "LUT Generator", "LUT Generator Group");
    // The children are compared as an ordered vector, so a reordered page fails as well as a
    // missing parameter.
    EXPECT_EQ(page_children(t, "exportGroup"),
              (std::vector<std::string>{"exportDisableInputTransform", "sizeSelector", "exportButton"}));

    // The switch's default of 0 gives a frame State with camera_profile true (see the next test):
    // the parameter is the inverse of that flag.
    const auto& disable = described(t, "exportDisableInputTransform");
    EXPECT_EQ(disable.string_value(kOfxParamPropType), kOfxParamTypeBoolean);
    // Off: the opposite of the default State's camera-profile flag.
    expect_export_option(disable, "Disable Input Transform", 0);

    const auto& size = described(t, "sizeSelector");
    EXPECT_EQ(size.string_value(kOfxParamPropType), kOfxParamTypeChoice);
    // Default 0 is the first entry of the option list, "Small (17x17x17)".
    expect_export_option(size, "LUT Size", 0);
    EXPECT_EQ(size.strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Small (17x17x17)", "Normal (33x33x33)"}));
    // The hint is the label, a blank line, then one "option: text" line per choice; each choice's
    // text here repeats its name.
    EXPECT_EQ(size.string_value(kOfxParamPropHint),
              "LUT Size\n\nSmall (17x17x17): Small (17x17x17)\nNormal (33x33x33): Normal (33x33x33)");

    const auto& button = described(t, "exportButton");
    EXPECT_EQ(button.string_value(kOfxParamPropType), kOfxParamTypePushButton);
    EXPECT_EQ(button.string_value(kOfxPropLabel), "Export LUT");
    EXPECT_EQ(button.string_value(kOfxPropLongLabel), "Export LUT");
    EXPECT_EQ(button.string_value(kOfxParamPropHint),
              "LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette effects).");
}

// Parameter changes must reach the record only through the next frame's State, never through the
// change handler itself.
TEST_F(ExportPanel, FrameStateFollowsSizeAndSwitch) {
    instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    // expected starts as a fresh instance's whole export record. Each row touches only two fields,
    // so the comparison in the loop also proves that every other export flag is unchanged.
    states::Export expected = frame_state().export_options;
    EXPECT_EQ(expected.options.resolution, 0) << "the choice's default, not the default State's 1";
    EXPECT_TRUE(expected.enabled.camera_profile);

    // A row is one parameter set to a text value, followed by the resolution and camera_profile
    // the next frame must hold.
    struct row {
        const char* param;
        const char* value;
        std::int32_t resolution;
        bool camera_profile;
    };
    // Rows run in order and build on one another. Row two sets the switch while the size is still
    // 1 from row one, so it expects resolution 1 and camera_profile false.
    const row rows[] = {
        {"sizeSelector", "1", 1, true},
        {"exportDisableInputTransform", "true", 1, false},
        {"sizeSelector", "0", 0, false},
        {"exportDisableInputTransform", "false", 0, true},
        {"sizeSelector", "1", 1, true},
        // Indices the list does not have count as the first size.
        {"sizeSelector", "2", 0, true},
        {"sizeSelector", "-1", 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.param) + " = " + r.value);
        // The working state is captured before the edit so the next check can prove that the edit
        // alone changed nothing.
        const states::Export before = plugin.working_state().export_options;
        ASSERT_EQ(instance->set_param(r.param, r.value), kOfxStatReplyDefault);
        EXPECT_EQ(plugin.working_state().export_options, before) << "the panel writes on the next frame, not on a change";
        expected.options.resolution = r.resolution;
        expected.enabled.camera_profile = r.camera_profile;
        EXPECT_EQ(frame_state().export_options, expected) << "the other export flags stay";
    }
}

// lut_generator is installed into the canonical bundle path so that pressing the export button
// runs it and records the preset file it was given.
TEST_F(ExportPanel, AfterARenderThePresetFileCarriesTheExportFields) {
    const auto bundle = std::filesystem::canonical(t.dir().path() / (std::string(all_panels_bundle) + ".ofx.bundle"));
    install_stand_in(bundle, lut_generator);
    instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // The frame passes through untouched: only the panels' reading of their parameters matters.
    PluginHost::interaction(*instance).set_enabled_for_testing(false);

    // Each call presses the button once and returns the preset's state.export_options object. On
    // failure it records the error and returns an empty object, and the .at lookups that follow
    // then throw json::out_of_range, ending the test.
    auto exported = [&] {
        EXPECT_EQ(instance->set_param("exportButton", ""), kOfxStatReplyDefault);
        const StandInRun run = take_stand_in_run(bundle, lut_generator);
        if (!run.ran || !run.preset) {
            ADD_FAILURE() << "the generator got no preset file";
            return nlohmann::json::object();
        }
        // The export fields are flat keys that contain a dot, such as "options.resolution", not
        // nested objects.
        return nlohmann::json::parse(*run.preset).at("state").at("export_options");
    };
    // The panel writes the record on a frame, so each parameter change needs this render before
    // the next export can show it.
    auto render = [&] {
        ofx::host::RenderRequest request;
        request.time = 1;
        EXPECT_EQ(instance->render(request).status, kOfxStatOK);
    };

    // No render has happened yet, so this first export carries the defaults: resolution 0 and
    // camera_profile true.
    auto fields = exported();
    EXPECT_EQ(fields.at("options.resolution"), 0);
    EXPECT_EQ(fields.at("enabled.camera_profile"), true);

    ASSERT_EQ(instance->set_param("sizeSelector", "1"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("exportDisableInputTransform", "true"), kOfxStatReplyDefault);
    // Size 1 and the switch on must export as resolution 1 and camera_profile false.
    render();
    fields = exported();
    EXPECT_EQ(fields.at("options.resolution"), 1);
    EXPECT_EQ(fields.at("enabled.camera_profile"), false);
    EXPECT_EQ(fields.at("enabled.grain"), false) << "the other flags keep the State's values";
    EXPECT_EQ(fields.at("enabled.developer"), true);

    ASSERT_EQ(instance->set_param("exportDisableInputTransform", "false"), kOfxStatReplyDefault);
    render();
    fields = exported();
    EXPECT_EQ(fields.at("options.resolution"), 1);
    EXPECT_EQ(fields.at("enabled.camera_profile"), true);
    // None of the three exports may have posted a host message.
    EXPECT_TRUE(t.host().messages().empty());
}

// No parameter handles are given, so the panel has nothing to read.
TEST(ExportContext, WithoutParametersTheSizeIsTheFirstAndTheSwitchIsKept) {
    // The feature words are passed as they stand; only the behaviour without parameters is under
    // test.
    ofx::ExportContext panel(static_cast<std::int32_t>(0xC03FFFFF), 0, nullptr, nullptr);
    State given;
    given.export_options.options.resolution = 1;
    given.export_options.enabled.camera_profile = false;
    given.export_options.enabled.grain = true;
    // Only the resolution is expected to change, from 1 to 0. The camera_profile false and grain
    // true from given must come back untouched.
    State expected = given;
    expected.export_options.options.resolution = 0;
    EXPECT_TRUE(same_state(panel.update_state(given, 5.0), expected));
    // The change arguments are a user edit at time 0 with a render scale of 1 by 1.
    const OFX::InstanceChangedArgs args{OFX::eChangeUserEdit, 0.0, {1, 1}};
    // Without parameters, no change handler of the panel, the export button's included, may alter
    // the State it is given.
    for (const char* name : {"exportButton", "sizeSelector", "exportDisableInputTransform"})
        EXPECT_TRUE(same_state(panel.changed_param(given, args, name), given)) << name;
}

} // namespace
} // namespace korvell::test
