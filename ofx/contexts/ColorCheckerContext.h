#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class ChoiceParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of the colour-checker generator (the unsaved colour-checker record): which reference
/// chart, and whether it is drawn.
class ColorCheckerContext : public EffectContext {
public:
    ColorCheckerContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                        OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, double time) override;

private:
    OFX::ChoiceParam* chart_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
};

} // namespace korvell::ofx
