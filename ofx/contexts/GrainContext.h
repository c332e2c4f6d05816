#pragma once

#include "ofx/contexts/EffectContext.h"
#include "ofx/contexts/SeenChoice.h"

#include <vector>

namespace OFX {
class BooleanParam;
class ChoiceParam;
class DoubleParam;
class StrChoiceParam;
class ValueParam;
} // namespace OFX

namespace korvell::states {
struct Grain;
}

namespace korvell::ofx {

/// The panel of film grain (the grain record): size, amount, film resolution, the amounts in
/// shadows, midtones and highlights, chroma, film type and generator, or a preset of the bundle
/// with the amount slider on top.
class GrainContext : public EffectContext {
public:
    GrainContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only: greys the preset-driven parameters unless "Custom" is chosen, and choosing
    /// a preset copies its values into them. The State comes back unchanged.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_selector();
    /// Sets the sliders' and choices' defaults (`as_default`) or values from a preset.
    void show_preset(const states::Grain& preset, bool as_default);

    OFX::DoubleParam* amount_ = nullptr;
    OFX::DoubleParam* resolution_ = nullptr;
    OFX::DoubleParam* size_ = nullptr;
    OFX::DoubleParam* shadows_ = nullptr;
    OFX::DoubleParam* midtones_ = nullptr;
    OFX::DoubleParam* highlights_ = nullptr;
    OFX::DoubleParam* chroma_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* cluster_size_ = nullptr;
    OFX::BooleanParam* clustered_ = nullptr;
    OFX::ChoiceParam* film_type_ = nullptr;
    OFX::ChoiceParam* generator_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Resolution, size, shadows, midtones, highlights, chroma and both choices: what a preset
    /// sets and greys (amount stays the user's).
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
