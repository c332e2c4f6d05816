#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class DoubleParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of film compression (the film compression record): impact, white point, tonal
/// range and colour density. Its enable switch defaults to the record alone.
class FilmCompressionContext : public EffectContext {
public:
    FilmCompressionContext(std::int32_t feature_word1, std::int32_t feature_word2,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    // Null where the owner's parameter set lacks the parameter. Not owned.
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* level_ = nullptr;
    OFX::DoubleParam* white_point_ = nullptr;
    OFX::DoubleParam* tone_range_ = nullptr;
    OFX::DoubleParam* color_density_ = nullptr;
};

} // namespace korvell::ofx
