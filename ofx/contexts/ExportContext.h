#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class ChoiceParam;
class PushButtonParam;
} // namespace OFX

namespace korvell::ofx {

/// The LUT export panel. It only records in the State the cube size code and whether the input
/// transform stays in the LUT; the export button is the instance's to handle (matched by name),
/// since the export needs the instance's whole working State and user container.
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
