#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class ChoiceParam;
class PushButtonParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of the LUT export: the cube size, a switch that leaves the input transform out of
/// the exported look, and the button that hands the current look to the LUT generator. It writes
/// the size code and the camera-profile flag of the export record; the button itself is the
/// instance's (it matches the changed parameter by name).
class ExportContext : public EffectContext {
public:
    ExportContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, double time) override;

private:
    // Owned by the owner's parameter set; null when it lacks them or without an owner.
    OFX::PushButtonParam* export_button_ = nullptr;
    OFX::ChoiceParam* size_ = nullptr;
    OFX::BooleanParam* disable_input_transform_ = nullptr;
};

} // namespace korvell::ofx
