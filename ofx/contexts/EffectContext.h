#pragma once

#include "core/State.h"
#include "ofx/support/ActionArguments.h"
#include "ofx/support/TextMaps.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OFX {
class ImageEffect;
class ImageEffectDescriptor;
} // namespace OFX

namespace korvell::platform {
class User;
}

namespace korvell::ofx {

/// One effect panel: declares its parameters when the plug-in is described, reacts to parameter
/// changes of a running instance, and turns its parameter values into its part of the State.
/// The factory and the instance see panels only through these operations.
///
/// Made only through std::make_shared with (feature word 1, feature word 2, user container,
/// owner effect). With an owner (the instance) a panel fetches its parameters from it at once;
/// with a null owner (the factory) it fetches nothing and serves only `define_params`. The owner
/// outlives its panels. Panels have no lock: the instance calls them under its own mutex.
class EffectContext {
public:
    EffectContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* owner);
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;

    /// Declares the panel's parameters (usually a page named after the panel and its children).
    virtual void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context);
    /// Switches the panel's effect off ("Disable All Tools"); `name` is the button's.
    virtual State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    /// Called for every changed parameter of the instance, whatever its panel.
    virtual State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    /// Refills the selectors filled from the profile databases, after the profile fetcher ran.
    virtual State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    /// Reads the panel's parameters at `time` into the State; runs for every rendered frame.
    virtual State update_state(State state, double time);
    /// The process-wide State in its default values: the source of every parameter default.
    virtual const State& default_state() const;
    virtual ~EffectContext();

    /// Null for the factory's panels. Not owned.
    OFX::ImageEffect* owner() const { return owner_; }
    std::int32_t feature_word1() const { return feature_word1_; }
    std::int32_t feature_word2() const { return feature_word2_; }
    /// May be null.
    const std::shared_ptr<platform::User>& user() const { return user_; }

protected:

    /// Whether `mask` has a bit in common with feature word 1 (panel options that depend on
    /// further bits) or feature word 2.
    bool has_feature1(std::uint32_t mask) const;
    bool has_feature2(std::uint32_t mask) const;
    /// Default of a panel's enable switch: feature word 2 lets a build ship a panel switched on;
    /// without its bit the panel starts as its record in default_state() does.
    bool enable_default(std::uint32_t bit, bool record_enabled) const;

private:
    OFX::ImageEffect* owner_;
    std::int32_t feature_word1_;
    std::int32_t feature_word2_;
    std::shared_ptr<platform::User> user_;
};

} // namespace korvell::ofx
