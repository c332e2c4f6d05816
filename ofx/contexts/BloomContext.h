#pragma once

#include "ofx/contexts/EffectContext.h"
#include "ofx/contexts/SeenChoice.h"

#include <vector>

namespace OFX {
class BooleanParam;
class DoubleParam;
class StrChoiceParam;
class ValueParam;
} // namespace OFX

namespace korvell::states {
struct Bloom;
}

namespace korvell::ofx {

/// The panel of bloom (the bloom record): threshold, source limiter, details, diffusion, amplify,
/// save lights, saturation and impact, or a preset of the bundle with the amplify slider on top.
class BloomContext : public EffectContext {
public:
    BloomContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// The enable switch greys the mask view for any reason of change; user edits of the selector
    /// grey the preset-driven sliders unless "Custom" is chosen and copy a preset into them.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_selector();
    /// Sets the eight sliders' defaults (`as_default`) or values from a preset.
    void show_preset(const states::Bloom& preset, bool as_default);

    OFX::DoubleParam* threshold_ = nullptr;
    OFX::DoubleParam* falloff_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::DoubleParam* details_ = nullptr;
    OFX::DoubleParam* diffusion_ = nullptr;
    OFX::DoubleParam* amplify_ = nullptr;
    OFX::DoubleParam* lights_ = nullptr;
    OFX::DoubleParam* saturation_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Threshold, falloff, impact, details, diffusion, save lights and saturation: what a preset
    /// sets and greys (amplify stays the user's).
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
