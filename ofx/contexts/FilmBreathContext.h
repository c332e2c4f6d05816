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
struct FilmBreath;
}

namespace korvell::ofx {

/// The panel of film breath (the film-breath record): period and the strengths of the exposure,
/// tonal-contrast and colour drift, or a preset of the bundle, with an impact over either. The
/// frame's random values come later from the instance's time curves.
class FilmBreathContext : public EffectContext {
public:
    FilmBreathContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only: greys the preset-driven sliders unless "Custom" is chosen, and choosing a
    /// preset copies its values into the sliders (not a change that leaves the selector's value).
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_selector();
    /// Sets the sliders' defaults (`as_default`) or values from a preset.
    void show_preset(const states::FilmBreath& preset, bool as_default);

    OFX::BooleanParam* enabled_ = nullptr;
    OFX::IntParam* period_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::DoubleParam* contrast_ = nullptr;
    OFX::DoubleParam* color_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Period, exposure, contrast and colour: what a preset sets and greys.
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
