#pragma once

#include "ofx/contexts/EffectContext.h"
#include "ofx/contexts/SeenChoice.h"

#include <vector>

namespace OFX {
class BooleanParam;
class DoubleParam;
class IntParam;
class StrChoiceParam;
class ValueParam;
} // namespace OFX

namespace korvell::states {
struct GateWeave;
}

namespace korvell::ofx {

/// The panel of gate weave (the gate-weave record): auto zoom, period and the strengths of the
/// horizontal, vertical and rotational weave, or a preset of the bundle, with an impact over
/// either. The frame's offsets come later from the instance's time curves.
class GateWeaveContext : public EffectContext {
public:
    GateWeaveContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only: greys the preset-driven parameters unless "Custom" is chosen, and
    /// choosing a preset copies its values into them (not a change that leaves the selector's
    /// value).
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_selector();
    /// Sets the parameters' defaults (`as_default`) or values from a preset.
    void show_preset(const states::GateWeave& preset, bool as_default);

    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* keep_size_ = nullptr;
    OFX::IntParam* period_ = nullptr;
    OFX::DoubleParam* offset_x_ = nullptr;
    OFX::DoubleParam* offset_y_ = nullptr;
    OFX::DoubleParam* rotate_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Keep size, period, offsets and rotation: what a preset sets and greys.
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
