#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
}

namespace korvell::ofx {

/// The monitoring panel (the output record's false-colour and clipping switches): two views of
/// the output's exposure that exclude each other.
class MonitorColorsContext : public EffectContext {
public:
    MonitorColorsContext(std::int32_t feature_word1, std::int32_t feature_word2,
                         std::shared_ptr<platform::User> user, OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// A user's edit of either switch turns the other one off; the State comes back unchanged
    /// (the switches reach it through update_state).
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    OFX::BooleanParam* false_colors_ = nullptr;
    OFX::BooleanParam* clipping_colors_ = nullptr;
};

} // namespace korvell::ofx
