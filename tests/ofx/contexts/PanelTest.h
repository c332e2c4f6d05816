#pragma once

// Helpers of the panel tests, through the test host: what a panel describes, what an instance's
// parameters hold, the State the panels write for a frame, and preset files in the bundle under
// test.

#include "core/StateJson.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "tests/ofx/contexts/SameState.h"
#include "tests/ofx/plugin/PluginHost.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvell::test {

/// The bundle name of the test module with every panel.
inline constexpr const char* all_panels_bundle = "KorvellTestAllPanels";

/// The properties of a parameter as described in the filter context.
inline const ofx::host::PropertySet& described(PluginHost& t, const std::string& name) {
    const auto* param = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params.find(name);
    if (!param) throw std::runtime_error("no described parameter " + name);
    return *param->props;
}

inline std::vector<std::string> page_children(PluginHost& t, const std::string& page) {
    return described(t, page).strings(kOfxParamPropPageChild);
}

/// The host's side of an instance's parameter.
inline ofx::host::Param& instance_param(ofx::host::Instance& instance, const std::string& name) {
    auto* param = instance.effect().params.find(name);
    if (!param) throw std::runtime_error("no parameter " + name);
    return *param;
}

/// Whether the user can change the parameter (not greyed).
inline bool param_enabled(ofx::host::Instance& instance, const std::string& name) {
    return instance_param(instance, name).props->int_value(kOfxParamPropEnabled, 0, 1) != 0;
}

/// The option ids and labels of a string choice of the instance.
inline std::vector<std::string> option_ids(ofx::host::Instance& instance, const std::string& name) {
    return instance_param(instance, name).props->strings(kOfxParamPropChoiceEnum);
}
inline std::vector<std::string> option_labels(ofx::host::Instance& instance, const std::string& name) {
    return instance_param(instance, name).props->strings(kOfxParamPropChoiceOption);
}

/// Changes a parameter as the host would for `reason` (another than the user's edit), without
/// the user's typing: the value first, then the instance-changed actions.
inline OfxStatus change_param(ofx::host::Instance& instance, const std::string& name, const std::string& value,
                              const std::string& reason) {
    auto& param = instance_param(instance, name);
    {
        std::lock_guard lock(param.mutex);
        if (param.type == kOfxParamTypeString || param.type == kOfxParamTypeStrChoice) param.text = value;
        else param.numbers = {std::stod(value)};
    }
    return instance.instance_changed(name, kOfxTypeParameter, reason);
}

/// A number parameter's value and default (switches as 0 and 1).
inline double number_value(ofx::host::Instance& instance, const std::string& name) {
    auto& param = instance_param(instance, name);
    std::lock_guard lock(param.mutex);
    return param.numbers.empty() ? 0.0 : param.numbers[0];
}
inline double number_default(ofx::host::Instance& instance, const std::string& name) {
    const auto& param = instance_param(instance, name);
    if (param.type == kOfxParamTypeDouble) return param.props->double_value(kOfxParamPropDefault);
    return param.props->int_value(kOfxParamPropDefault);
}

/// A panel's tests over an instance of the module with every panel. A fixture that writes preset
/// files writes them in its own SetUp before it calls this one.
class AllPanelsInstance : public ::testing::Test {
protected:
    void SetUp() override {
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
};

/// The render State after the panels have read their parameters for a frame at `time`.
inline State state_at(ofx::Interaction& plugin, double time) {
    OFX::RenderArguments args;
    args.time = time;
    plugin.update_render_state(args);
    return plugin.current_render_state();
}

/// One parameter change as the user makes it and what it does to the State.
struct StateChange {
    const char* param;
    const char* value;
    std::function<void(State&)> apply;
};

/// Switches film breath, gate weave and film damage off where the instance has them. Their random
/// curves write each frame's print exposure and contrast, colour head, weave and damage values into
/// the working State, which every parameter change copies into the render State; the panels then
/// overwrite only what they own, so a State compared across a change would differ by the curves.
inline void stop_random_curves(ofx::host::Instance& instance) {
    for (const char* name : {"filmBreathEnabled", "gateWeaveEnabled", "filmDamageEnabled"})
        if (instance.effect().params.find(name)) ASSERT_EQ(instance.set_param(name, "false"), kOfxStatReplyDefault);
    // One frame, so that the working State holds the curves' resting values.
    OFX::RenderArguments args;
    PluginHost::interaction(instance).update_render_state(args);
}

/// Makes the changes in turn; after each, the State the panels write for a frame must be the one
/// they started from (the State the change left) with exactly that change. The random curves are
/// stopped first (see stop_random_curves), so a change of their switches comes too late to matter.
inline void expect_state_changes(ofx::host::Instance& instance, const std::vector<StateChange>& changes) {
    auto& plugin = PluginHost::interaction(instance);
    stop_random_curves(instance);
    // A frame first, so that the State holds what the parameters say before the first change.
    state_at(plugin, 0);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.param + std::string(" = ") + change.value);
        ASSERT_EQ(instance.set_param(change.param, change.value), kOfxStatReplyDefault);
        State expected = plugin.current_render_state();
        change.apply(expected);
        EXPECT_TRUE(same_state(state_at(plugin, 0), expected));
    }
}

/// The lines of the module's OpenFX log.
inline std::vector<std::string> ofx_log_lines(const PluginHost& t) {
    std::ifstream in(t.dir() / "ofx.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The OpenFX-log lines that contain `text`.
inline std::vector<std::string> log_lines_with(const PluginHost& t, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& line : ofx_log_lines(t))
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

/// The preset folder of the bundle under test (the test modules' bundles have none of their own).
inline std::filesystem::path bundle_profiles(const PluginHost& t, const std::string& bundle) {
    return t.dir().path() / (bundle + ".ofx.bundle") / "Contents" / "Resources" / "profiles";
}

/// One preset of a preset file.
template <class Record>
struct TestPreset {
    std::string id;
    std::string name;
    Record profile;
};

/// A preset file as the bundle holds it: `group` is the root key and the file's stem, `list`
/// the list's name (its folder).
template <class Record>
std::string preset_document(const std::string& list, const std::string& group, const std::string& default_id,
                            const std::vector<TestPreset<Record>>& presets) {
    std::ostringstream out;
    {
        cereal::JSONOutputArchive ar(out);
        ar.setNextName(group.c_str());
        ar.startNode();
        // The reader takes each type's class version from its first object.
        ar(cereal::make_nvp("cereal_class_version", 1u), cereal::make_nvp("name", list),
           cereal::make_nvp("group_name", group), cereal::make_nvp("revision", 1),
           cereal::make_nvp("default_id", default_id));
        ar.setNextName("profiles");
        ar.startNode();
        ar.makeArray();
        bool first = true;
        for (const auto& preset : presets) {
            ar.startNode();
            if (first) ar(cereal::make_nvp("cereal_class_version", 1u));
            first = false;
            ar(cereal::make_nvp("name", preset.name), cereal::make_nvp("id", preset.id),
               cereal::make_nvp("profile", preset.profile));
            ar.finishNode();
        }
        ar.finishNode();
        ar.finishNode();
    }
    return out.str();
}

/// Writes a preset file into the bundle under test, before the module first reads it.
template <class Record>
void write_presets(const PluginHost& t, const std::string& bundle, const std::string& list, const std::string& group,
                   const std::string& default_id, const std::vector<TestPreset<Record>>& presets) {
    const auto folder = bundle_profiles(t, bundle) / list;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("index_" + group + ".json"), std::ios::binary)
        << preset_document(list, group, default_id, presets);
}

/// How a parameter is described: its kind, labels, hint, and for numbers the default, range
/// (also the display range) and increment; for switches the default alone.
struct DescribedParam {
    const char* name;
    const char* type;
    const char* label;
    const char* short_label;
    const char* long_label;
    const char* hint;
    double value = 0;
    double min = 0;
    double max = 0;
    double increment = 0;
};

inline void expect_described(PluginHost& t, const DescribedParam& d) {
    SCOPED_TRACE(d.name);
    const auto* param = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params.find(d.name);
    ASSERT_NE(param, nullptr);
    const auto& p = *param->props;
    EXPECT_EQ(param->type, d.type);
    EXPECT_EQ(p.string_value(kOfxPropLabel), d.label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), d.short_label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), d.long_label);
    EXPECT_EQ(p.string_value(kOfxParamPropHint), d.hint);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    const std::string type = d.type;
    if (type == kOfxParamTypeDouble) {
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDefault), d.value);
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMin), d.min);
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMax), d.max);
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMin), d.min);
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMax), d.max);
        EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropIncrement), d.increment);
        EXPECT_EQ(p.string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
    } else if (type == kOfxParamTypeInteger) {
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), static_cast<int>(d.value));
        EXPECT_EQ(p.int_value(kOfxParamPropMin), static_cast<int>(d.min));
        EXPECT_EQ(p.int_value(kOfxParamPropMax), static_cast<int>(d.max));
        EXPECT_EQ(p.int_value(kOfxParamPropDisplayMin), static_cast<int>(d.min));
        EXPECT_EQ(p.int_value(kOfxParamPropDisplayMax), static_cast<int>(d.max));
    } else if (type == kOfxParamTypeBoolean) {
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), static_cast<int>(d.value));
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    } else if (type == kOfxParamTypeStrChoice) {
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
        EXPECT_EQ(p.string_value(kOfxParamPropScriptName), d.name);
        EXPECT_TRUE(p.strings(kOfxParamPropChoiceOption).empty()) << "options come with each instance";
    }
}

/// A panel in this process over the test host's suites, for what the module's copy cannot show
/// (its process-wide caches) or a host cannot make (a parameter set that lacks parameters): the
/// panel describes into a descriptor, and an instance of that description owns the panel made
/// next. Only one per process at a time (the suites are process-wide).
class LocalPanel {
public:
    LocalPanel() {
        auto& s = OFX::Private::suites();
        s.host = host_.ofx_host();
        s.property = suite<OfxPropertySuiteV1>(kOfxPropertySuite);
        s.imageEffect = suite<OfxImageEffectSuiteV1>(kOfxImageEffectSuite);
        s.parameter = suite<OfxParameterSuiteV1>(kOfxParameterSuite);
        descriptor_ = ofx::host::make_effect(host_, true, ofx::host::effect_descriptor_schema());
        desc_ = std::make_unique<OFX::ImageEffectDescriptor>(descriptor_->handle());
    }
    ~LocalPanel() {
        owner_.reset();
        desc_.reset();
        OFX::Private::suites() = {};
    }
    LocalPanel(const LocalPanel&) = delete;
    LocalPanel& operator=(const LocalPanel&) = delete;

    OFX::ImageEffectDescriptor& descriptor() { return *desc_; }
    const ofx::host::PropertySet& described(const std::string& name) const {
        return *descriptor_->params.find(name)->props;
    }

    /// An instance of what was described, each parameter at its default, without those named in
    /// `left_out`.
    OFX::ImageEffect& instance(const std::vector<std::string>& left_out = {}) {
        instance_ =
            ofx::host::make_effect(host_, false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
        for (const auto& name : descriptor_->params.order) {
            if (std::find(left_out.begin(), left_out.end(), name) != left_out.end()) continue;
            const auto& from = *descriptor_->params.find(name);
            auto param = std::make_unique<ofx::host::Param>();
            param->name = name;
            param->type = from.type;
            param->props = std::make_unique<ofx::host::PropertySet>("parameter instance", from.props->snapshot());
            if (from.type == kOfxParamTypeDouble) param->numbers = {param->props->double_value(kOfxParamPropDefault)};
            else if (from.type == kOfxParamTypeInteger || from.type == kOfxParamTypeBoolean)
                param->numbers = {static_cast<double>(param->props->int_value(kOfxParamPropDefault))};
            else param->text = param->props->string_value(kOfxParamPropDefault);
            instance_->params.params[name] = std::move(param);
            instance_->params.order.push_back(name);
        }
        owner_ = std::make_unique<Owner>(instance_->handle());
        return *owner_;
    }

    /// The instance's parameter, host side.
    ofx::host::Param& param(const std::string& name) { return *instance_->params.find(name); }

private:
    struct Owner : OFX::ImageEffect {
        using OFX::ImageEffect::ImageEffect;
        void render(const OFX::RenderArguments&) override {}
    };

    template <typename Suite>
    Suite* suite(const char* name) {
        return static_cast<Suite*>(const_cast<void*>(host_.fetch_suite(name, 1)));
    }

    ofx::host::Host host_;
    std::unique_ptr<ofx::host::Effect> descriptor_;
    std::unique_ptr<ofx::host::Effect> instance_;
    std::unique_ptr<OFX::ImageEffectDescriptor> desc_;
    std::unique_ptr<OFX::ImageEffect> owner_;
};

} // namespace korvell::test
