#pragma once

#include "core/State.h"
#include "framework/time/RandomTimeCurveSet.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/support/ImageEffect.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OFX {
class StrChoiceParam;
}

namespace korvell::ofx {

/// The plug-in instance, one per use of the effect in the host: its panels, the two States that
/// carry every setting to the render path, and the random curves of film breath and gate weave.
///
/// The working State is what parameter changes edit and the render path copies; the render
/// State is what the panels advance frame by frame. The recursive instance mutex serialises
/// State updates and parameter changes; a render holds it only while it brings the States up to
/// date and copies the working State, so its GPU work runs on its own copy.
class Interaction : public OFX::ImageEffect {
public:
    Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::string label,
                FeatureWords words);
    ~Interaction() override;

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

    /// Runs every panel's update_state at the frame's time over the render State, copies it into
    /// the working State and lets the curves write the frame's breath and weave values.
    void update_render_state(const OFX::RenderArguments& args);

    /// Brings the States up to the frame's time and returns a copy of the working State with
    /// `frame_size` set, all under the instance mutex.
    State render_state(const OFX::RenderArguments& args, std::int32_t frame_size);

    /// The working State (a copy, taken under the instance mutex).
    State working_state() const;
    /// The render State (a copy, taken under the instance mutex).
    State current_render_state() const;

    const std::string& display_name() const { return display_name_; }
    FeatureWords feature_words() const { return words_; }
    const ContextSet& contexts() const { return contexts_; }
    OFX::Clip* output_clip() const { return output_clip_; }
    OFX::Clip* source_clip() const { return source_clip_; }
    /// True when the "precisionComputation" choice exists and is "half".
    bool precision_half() const;

    /// Test hook: switches the whole State off (or on again) in both States, so that frames pass
    /// through untouched.
    void set_enabled_for_testing(bool enabled);
    /// Test hook: `failure` runs in every frame of this instance where the film processor would
    /// run, just before it; what it throws stands for a failure of the film processor. Empty: none.
    void set_film_failure_for_testing(std::function<void()> failure);
    std::function<void()> film_failure_for_testing() const;

protected:
    /// The helper-program launches behind the export and the profile download buttons; each
    /// returns once the helper has ended.
    virtual void open_lut_generator();
    virtual void open_profile_fetcher();

private:
    /// One count of the instances alive in the process; the last to go releases the device
    /// memory the pools keep idle for frames, which nothing else would render now.
    class live_instance {
    public:
        live_instance();
        ~live_instance();
        live_instance(const live_instance&) = delete;
        live_instance& operator=(const live_instance&) = delete;
    };

    live_instance live_;
    mutable std::recursive_mutex mutex_;
    OFX::Clip* output_clip_ = nullptr;
    OFX::Clip* source_clip_ = nullptr;
    std::string display_name_;
    FeatureWords words_;
    State working_state_;
    State render_state_;
    ContextSet contexts_;
    std::vector<std::shared_ptr<EffectContext>> context_list_;
    RandomTimeCurveSet time_curves_;
    std::string label_;
    std::shared_ptr<platform::User> user_;
    OFX::StrChoiceParam* precision_ = nullptr;
    std::function<void()> film_failure_;
};

} // namespace korvell::ofx
