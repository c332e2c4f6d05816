#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class ChoiceParam;
class DoubleParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of expand (the expand record): black and white point and the colour mode of the
/// stretch. Its page "blurGroup" is shared with the blur panel, which defines it later and
/// relabels it.
class FilmExpandContext : public EffectContext {
public:
    FilmExpandContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    // Null where the owner's parameter set lacks the parameter. Not owned.
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* black_point_ = nullptr;
    OFX::DoubleParam* white_point_ = nullptr;
    OFX::ChoiceParam* color_mode_ = nullptr;
};

} // namespace korvell::ofx
