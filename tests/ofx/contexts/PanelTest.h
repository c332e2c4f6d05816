#pragma once

// Shared pieces of the panel tests: a descriptor and an instance in this process for a panel made
// here, the module with every panel through the test host with one instance, the properties of
// the described parameters, the State the instance's panels write, and preset files in the
// bundle under test.

#include "core/State.h"
#include "core/StateJson.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "tests/ofx/contexts/SameState.h"
#include "tests/ofx/plugin/PluginHost.h"
#include "tools/ofx-host/Frame.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef KORVELL_PICTURES_DIR
#error "KORVELL_PICTURES_DIR must name the pictures folder of the build"
#endif

namespace korvell::test {

using ofx::host::Frame;
using ofx::host::PropertySet;

/// The card of the panel renders, rows top to bottom: over the upper half a grey ramp from 0 at
/// the left to 1 at the right; below, a hard edge from black to white on the left half and six
/// colour patches on the right half.
inline Frame panel_card(int width = 192, int height = 96) {
    static const float patches[6][3] = {{0.8f, 0.1f, 0.1f}, {0.1f, 0.7f, 0.1f}, {0.1f, 0.2f, 0.85f},
                                        {0.1f, 0.75f, 0.8f}, {0.8f, 0.15f, 0.75f}, {0.9f, 0.85f, 0.1f}};
    Frame card(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = card.row(y) + x * 4;
            if (y < height / 2) {
                p[0] = p[1] = p[2] = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            } else if (x < width / 2) {
                p[0] = p[1] = p[2] = x < width / 4 ? 0.0f : 1.0f;
            } else {
                const float* c = patches[std::min(5, (x - width / 2) * 6 / (width - width / 2))];
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
            p[3] = 1.0f;
        }
    return card;
}

/// The mean of channel `c` over the block of pixels x0..x1-1, y0..y1-1 (rows top to bottom).
inline float block_mean(const Frame& frame, int c, int x0, int x1, int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += frame.row(y)[x * 4 + c];
    return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
}

/// Writes `<build>/pictures/panels/<name>.png` for a person to look at.
inline void write_panel_picture(const std::string& name, const Frame& frame) {
    const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/panels";
    std::filesystem::create_directories(folder);
    if (const Error error = ofx::host::write_frame(folder + "/" + name + ".png", frame)) ADD_FAILURE() << error.message();
}

/// An effect descriptor of the test host for this process's own OpenFX layer: the layer's
/// suites point at the host while the object lives. One at a time. This process's OpenFX log
/// stays silent if it first writes while one lives (the log chooses its file once).
class InProcessDescriptor {
public:
    InProcessDescriptor() {
        auto& s = OFX::Private::suites();
        s.host = host_.ofx_host();
        s.property = suite<OfxPropertySuiteV1>(kOfxPropertySuite);
        s.imageEffect = suite<OfxImageEffectSuiteV1>(kOfxImageEffectSuite);
        s.parameter = suite<OfxParameterSuiteV1>(kOfxParameterSuite);
        effect_ = ofx::host::make_effect(host_, true, ofx::host::effect_descriptor_schema());
        desc_ = std::make_unique<OFX::ImageEffectDescriptor>(effect_->handle());
    }
    ~InProcessDescriptor() {
        desc_.reset();
        OFX::Private::suites() = {};
    }
    InProcessDescriptor(const InProcessDescriptor&) = delete;
    InProcessDescriptor& operator=(const InProcessDescriptor&) = delete;

    ofx::host::Host& host() { return host_; }
    OFX::ImageEffectDescriptor& desc() { return *desc_; }
    const ofx::host::ParamSet& params() const { return effect_->params; }
    /// The properties of a defined parameter; fails the test and throws when there is none.
    const PropertySet& props(const std::string& name) const {
        const auto* param = effect_->params.find(name);
        if (!param) throw std::runtime_error("no parameter " + name);
        return *param->props;
    }
    std::vector<std::string> children(const std::string& page) const {
        return props(page).strings(kOfxParamPropPageChild);
    }

private:
    template <typename Suite>
    Suite* suite(const char* name) {
        return static_cast<Suite*>(const_cast<void*>(host_.fetch_suite(name, 1)));
    }

    ScopedEnv silent_log_{"OFX_PLUGIN_LOGFILE", ""};
    ofx::host::Host host_;
    std::unique_ptr<ofx::host::Effect> effect_;
    std::unique_ptr<OFX::ImageEffectDescriptor> desc_;
};

/// An instance in this process of what a test defined on an InProcessDescriptor, each parameter
/// at its default: the owner effect from which a panel made here fetches its parameters. The
/// parameters named in `left_out` are missing, as on a host that lacks them.
class InProcessInstance {
public:
    explicit InProcessInstance(InProcessDescriptor& described, const std::vector<std::string>& left_out = {})
        : effect_(ofx::host::make_effect(described.host(), false,
                                         ofx::host::effect_instance_schema(kOfxImageEffectContextFilter))) {
        for (const auto& name : described.params().order) {
            if (std::find(left_out.begin(), left_out.end(), name) != left_out.end()) continue;
            effect_->params.params[name] = ofx::host::instance_param(*described.params().find(name));
            effect_->params.order.push_back(name);
        }
        owner_ = std::make_unique<Owner>(effect_->handle());
    }

    OFX::ImageEffect& owner() { return *owner_; }
    /// The host's side of a parameter, where a test sets values as the user does.
    ofx::host::Param& param(const std::string& name) {
        auto* param = effect_->params.find(name);
        if (!param) throw std::runtime_error("no parameter " + name);
        return *param;
    }
    int int_value(const std::string& name) { return static_cast<int>(param(name).numbers.at(0)); }

private:
    struct Owner : OFX::ImageEffect {
        using OFX::ImageEffect::ImageEffect;
        void render(const OFX::RenderArguments&) override {}
    };

    std::unique_ptr<ofx::host::Effect> effect_;
    std::unique_ptr<Owner> owner_;
};

/// A descriptor and, once asked for, an instance of it in this process: the two above in one.
class LocalPanel {
public:
    OFX::ImageEffectDescriptor& descriptor() { return described_.desc(); }
    const PropertySet& described(const std::string& name) const { return described_.props(name); }
    /// A new instance of what was described, without the parameters named in `left_out`.
    OFX::ImageEffect& instance(const std::vector<std::string>& left_out = {}) {
        instance_ = std::make_unique<InProcessInstance>(described_, left_out);
        return instance_->owner();
    }
    /// The instance's parameter, host side.
    ofx::host::Param& param(const std::string& name) { return instance_->param(name); }

private:
    InProcessDescriptor described_;
    std::unique_ptr<InProcessInstance> instance_;
};

/// The module with every panel, described in the filter context, and one instance over a small
/// frame, both made on first use (so that a test can fill the user's folder before).
class PanelTest : public ::testing::Test {
protected:
    PluginHost host{KORVELL_ALL_PANELS_MODULE, "KorvellTestAllPanels"};

    /// The user container's root folder of the module's instances.
    std::string user_root() const {
        return host.dir() / "user/korvell/com.korvell.varmont_breath.v7";
    }

    const ofx::host::ParamSet& described() {
        if (!described_) {
            if (!host.describe()) throw std::runtime_error("the module does not describe");
            described_ = true;
        }
        return host.plugin().context_descriptor(kOfxImageEffectContextFilter)->params;
    }
    bool is_described(const std::string& name) { return described().find(name) != nullptr; }
    const PropertySet& props(const std::string& name) {
        const auto* param = described().find(name);
        if (!param) throw std::runtime_error("no parameter " + name);
        return *param->props;
    }
    std::vector<std::string> children(const std::string& page) { return props(page).strings(kOfxParamPropPageChild); }

    ofx::host::Instance& instance() {
        if (!instance_) {
            instance_ = host.instance(position_frame(16, 8));
            if (!instance_) throw std::runtime_error("no instance");
        }
        return *instance_;
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(instance()); }
    /// The instance's own properties of a parameter (hint, options, enabled and secret flags).
    const PropertySet& instance_props(const std::string& name) {
        const auto* param = instance().effect().params.find(name);
        if (!param) throw std::runtime_error("no parameter " + name);
        return *param->props;
    }
    /// Sets a parameter as the user does; false when the host or the plug-in refused.
    bool set(const std::string& name, const std::string& value) {
        const OfxStatus status = instance().set_param(name, value);
        return status == kOfxStatOK || status == kOfxStatReplyDefault;
    }
    /// Sets (name, value) pairs in order; false at the first refused.
    bool set_all(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values)
            if (!set(name, value)) return false;
        return true;
    }
    /// The State after every panel read its parameters at `time`, as for a rendered frame.
    State state_at(double time = 0) {
        OFX::RenderArguments args;
        args.time = time;
        plugin().update_render_state(args);
        return plugin().working_state();
    }

    /// Renders the instance's current settings at time 0 over `source`; an empty frame when the
    /// render failed (and the test fails).
    Frame render(const Frame& source) {
        if (!held_still_) {
            // Film breath, gate weave, film damage, the overscan's gate and grain move from one
            // rendered frame to the next.
            held_still_ = set_all({{"filmBreathEnabled", "false"}, {"gateWeaveEnabled", "false"},
                                   {"filmDamageEnabled", "false"}, {"overscanEnabled", "false"},
                                   {"grainEnabled", "false"}});
            EXPECT_TRUE(held_still_);
        }
        instance().set_source(source);
        const ofx::host::RenderResult result = instance().render(ofx::host::RenderRequest{});
        EXPECT_EQ(result.status, kOfxStatOK);
        for (const auto& message : host.host().messages()) ADD_FAILURE() << message.type << ": " << message.text;
        return result.status == kOfxStatOK ? result.output : Frame{};
    }

private:
    bool described_ = false;
    bool held_still_ = false;
    std::unique_ptr<ofx::host::Instance> instance_;
};

/// A double parameter as the describe action must leave it.
struct double_param {
    const char* name;
    const char* label;
    const char* hint;
    double value, min, max, increment;
};

/// Labels, hint, default, hard and display range, increment, scale type, evaluates on change.
inline void expect_double_param(const PropertySet& p, const double_param& row) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(p.string_value(kOfxPropLabel), row.label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), row.label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), row.label);
    EXPECT_EQ(p.string_value(kOfxParamPropHint), row.hint);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDefault), row.value);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMin), row.min);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMax), row.max);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMin), row.min);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMax), row.max);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropIncrement), row.increment);
    EXPECT_EQ(p.string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
}

/// A panel switch: labels, default, not animated, evaluates on change.
inline void expect_switch(const PropertySet& p, const std::string& label, bool value) {
    SCOPED_TRACE(label);
    EXPECT_EQ(p.string_value(kOfxPropLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), label);
    EXPECT_EQ(p.int_value(kOfxParamPropDefault), value ? 1 : 0);
    EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
}

/// A page's labels and hint.
inline void expect_page(const PropertySet& p, const std::string& label, const std::string& short_label,
                        const std::string& long_label, const std::string& hint) {
    EXPECT_EQ(p.string_value(kOfxPropLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), short_label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), long_label);
    EXPECT_EQ(p.string_value(kOfxParamPropHint), hint);
}

// Helpers of the preset panels' tests, through the test host.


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

/// The State without what the instance's random curves write for a frame: the breath in the print
/// exposure, tonal contrast and colour head, the weave's offsets, turn and zoom, the damage types'
/// amount factors. A change leaves the instance a State that still holds the last frame's values
/// there, which the next frame's panels may or may not write again.
inline State without_curve_values(State state) {
    const State defaults;
    auto& print = state.print_options;
    print.exposure = defaults.print_options.exposure;
    print.tonal_contrast.value = defaults.print_options.tonal_contrast.value;
    print.color_head.yellow.value = defaults.print_options.color_head.yellow.value;
    print.color_head.magenta.value = defaults.print_options.color_head.magenta.value;
    print.color_head.cyan.value = defaults.print_options.color_head.cyan.value;
    auto& weave = state.gate_weave;
    weave.translate_x = weave.translate_y = weave.angle = 0;
    weave.scale = 1;
    for (auto type : state.film_damage.get_damage_types()) {
        type.amount_factor = 1;
        state.film_damage.set_patch_state(type);
    }
    return state;
}

/// Makes the changes in turn; after each, the State the panels write for a frame must be the one
/// they started from (the State the change left) with exactly that change, the random curves'
/// values aside.
inline void expect_state_changes(ofx::host::Instance& instance, const std::vector<StateChange>& changes) {
    auto& plugin = PluginHost::interaction(instance);
    // A frame first, so that the State holds what the parameters say before the first change.
    state_at(plugin, 0);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.param + std::string(" = ") + change.value);
        ASSERT_EQ(instance.set_param(change.param, change.value), kOfxStatReplyDefault);
        State expected = plugin.current_render_state();
        change.apply(expected);
        EXPECT_TRUE(same_state(without_curve_values(state_at(plugin, 0)), without_curve_values(expected)));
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
        EXPECT_TRUE(p.strings(kOfxParamPropChoiceOption).empty()) << "no preset file: nothing to offer";
    }
}

} // namespace korvell::test
