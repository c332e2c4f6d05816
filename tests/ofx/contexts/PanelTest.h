#pragma once

// Shared pieces of the panel tests: a descriptor in this process for a panel's define_params,
// the module with every panel through the test host with one instance, the properties of the
// described parameters, and the State the instance's panels write.

#include "core/State.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "tests/ofx/plugin/PluginHost.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvell::test {

using ofx::host::PropertySet;

/// An effect descriptor of the test host for this process's own OpenFX layer: the layer's
/// suites point at the host while the object lives. One at a time.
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

    ofx::host::Host host_;
    std::unique_ptr<ofx::host::Effect> effect_;
    std::unique_ptr<OFX::ImageEffectDescriptor> desc_;
};

/// An instance in this process of what a test defined on an InProcessDescriptor, each parameter
/// at its default: the owner effect from which a panel made here fetches its parameters.
class InProcessInstance {
public:
    explicit InProcessInstance(InProcessDescriptor& described)
        : effect_(ofx::host::make_effect(described.host(), false,
                                         ofx::host::effect_instance_schema(kOfxImageEffectContextFilter))) {
        for (const auto& name : described.params().order) {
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
    /// The State after every panel read its parameters at `time`, as for a rendered frame.
    State state_at(double time = 0) {
        OFX::RenderArguments args;
        args.time = time;
        plugin().update_render_state(args);
        return plugin().working_state();
    }

private:
    bool described_ = false;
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

} // namespace korvell::test
