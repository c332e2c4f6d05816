// The LUT export panel: its page and parameters in the module with every panel, the export record
// it writes for a frame, and that record in the preset file the export button hands to the LUT
// generator (a stand-in in the test bundle).
#include "ofx/contexts/ExportContext.h"
#include "tests/ofx/contexts/SameState.h"
#include "tests/ofx/plugin/HelperStandIns.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korvell::test {
namespace {

constexpr const char* module_name = "KorvellTestAllPanels";

const ofx::host::Param& described(PluginHost& t, const std::string& name) {
    const auto* param = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params.find(name);
    if (!param) throw std::runtime_error("no described parameter " + name);
    return *param;
}

void expect_labels(const ofx::host::Param& param, const std::string& label) {
    EXPECT_EQ(param.props->string_value(kOfxPropLabel), label);
    EXPECT_EQ(param.props->string_value(kOfxPropShortLabel), label);
    EXPECT_EQ(param.props->string_value(kOfxPropLongLabel), label);
}

/// An option of the export, not of the look: it neither animates nor renders again when changed.
void expect_export_option(const ofx::host::Param& param, int default_value) {
    EXPECT_EQ(param.props->int_value(kOfxParamPropDefault, 0, -1), default_value);
    EXPECT_EQ(param.props->int_value(kOfxParamPropAnimates, 0, -1), 0);
    EXPECT_EQ(param.props->int_value(kOfxParamPropEvaluateOnChange, 0, -1), 0);
}

class ExportPanel : public ::testing::Test {
protected:
    /// The render State after the panels have read their parameters for a frame.
    State frame_state() {
        auto& plugin = PluginHost::interaction(*instance);
        plugin.update_render_state(OFX::RenderArguments{});
        return plugin.current_render_state();
    }

    TempDir temp;
    ScopedEnv temp_env{"TEMP", temp.str()};
    PluginHost t{KORVELL_ALL_PANELS_MODULE, module_name};
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(ExportPanel, PageChildrenAndOptions) {
    ASSERT_TRUE(t.describe());
    const auto& page = described(t, "exportGroup");
    EXPECT_EQ(page.type, kOfxParamTypePage);
    expect_labels(page, "LUT Generator");
    EXPECT_EQ(page.props->string_value(kOfxParamPropHint), "LUT Generator Group");
    EXPECT_EQ(page.props->strings(kOfxParamPropPageChild),
              (std::vector<std::string>{"exportDisableInputTransform", "sizeSelector", "exportButton"}));

    const auto& disable = described(t, "exportDisableInputTransform");
    EXPECT_EQ(disable.type, kOfxParamTypeBoolean);
    expect_labels(disable, "Disable Input Transform");
    // Off: the opposite of the default State's camera-profile flag.
    expect_export_option(disable, 0);

    const auto& size = described(t, "sizeSelector");
    EXPECT_EQ(size.type, kOfxParamTypeChoice);
    expect_labels(size, "LUT Size");
    EXPECT_EQ(size.props->strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Small (17x17x17)", "Normal (33x33x33)"}));
    EXPECT_EQ(size.props->string_value(kOfxParamPropHint),
              "LUT Size\n\nSmall (17x17x17): Small (17x17x17)\nNormal (33x33x33): Normal (33x33x33)");
    expect_export_option(size, 0);

    const auto& button = described(t, "exportButton");
    EXPECT_EQ(button.type, kOfxParamTypePushButton);
    expect_labels(button, "Export LUT");
    EXPECT_EQ(button.props->string_value(kOfxParamPropHint),
              "LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette effects).");
}

TEST_F(ExportPanel, FrameStateFollowsSizeAndSwitch) {
    instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    states::Export expected = frame_state().export_options;
    EXPECT_EQ(expected.options.resolution, 0) << "the choice's default, not the default State's 1";
    EXPECT_TRUE(expected.enabled.camera_profile);

    struct row {
        const char* param;
        const char* value;
        std::int32_t resolution;
        bool camera_profile;
    };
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
        const states::Export before = plugin.working_state().export_options;
        ASSERT_EQ(instance->set_param(r.param, r.value), kOfxStatReplyDefault);
        EXPECT_EQ(plugin.working_state().export_options, before) << "the panel writes on the next frame, not on a change";
        expected.options.resolution = r.resolution;
        expected.enabled.camera_profile = r.camera_profile;
        EXPECT_EQ(frame_state().export_options, expected) << "the other export flags stay";
    }
}

TEST_F(ExportPanel, AfterARenderThePresetFileCarriesTheExportFields) {
    const auto bundle = std::filesystem::canonical(t.dir().path() / (std::string(module_name) + ".ofx.bundle"));
    install_stand_in(bundle, lut_generator);
    instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // The frame passes through untouched: only the panels' reading of their parameters matters.
    PluginHost::interaction(*instance).set_enabled_for_testing(false);

    auto exported = [&] {
        EXPECT_EQ(instance->set_param("exportButton", ""), kOfxStatReplyDefault);
        const StandInRun run = take_stand_in_run(bundle, lut_generator);
        if (!run.ran || !run.preset) {
            ADD_FAILURE() << "the generator got no preset file";
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(*run.preset).at("state").at("export_options");
    };
    auto render = [&] {
        ofx::host::RenderRequest request;
        request.time = 1;
        EXPECT_EQ(instance->render(request).status, kOfxStatOK);
    };

    auto fields = exported();
    EXPECT_EQ(fields.at("options.resolution"), 0);
    EXPECT_EQ(fields.at("enabled.camera_profile"), true);

    ASSERT_EQ(instance->set_param("sizeSelector", "1"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("exportDisableInputTransform", "true"), kOfxStatReplyDefault);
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
    EXPECT_TRUE(t.host().messages().empty());
}

TEST(ExportContext, WithoutParametersTheSizeIsTheFirstAndTheSwitchIsKept) {
    ofx::ExportContext panel(static_cast<std::int32_t>(0xC03FFFFF), 0, nullptr, nullptr);
    State given;
    given.export_options.options.resolution = 1;
    given.export_options.enabled.camera_profile = false;
    given.export_options.enabled.grain = true;
    State expected = given;
    expected.export_options.options.resolution = 0;
    EXPECT_TRUE(same_state(panel.update_state(given, 5.0), expected));
    const OFX::InstanceChangedArgs args{OFX::eChangeUserEdit, 0.0, {1, 1}};
    for (const char* name : {"exportButton", "sizeSelector", "exportDisableInputTransform"})
        EXPECT_TRUE(same_state(panel.changed_param(given, args, name), given)) << name;
}

} // namespace
} // namespace korvell::test
