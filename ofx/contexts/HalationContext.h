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
struct Halation;
}

namespace korvell::ofx {

/// The panel of halation (the halation record): source limiter, background gain, smoothness,
/// local and global diffusion, amplify, hue, blue compensation and impact, or a preset of the
/// bundle with the amplify slider on top.
class HalationContext : public EffectContext {
public:
    HalationContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* owner, bool hide_blue_compensation);

    /// True when bit 0x400 of feature word 1 is clear: the blue compensation is not offered.
    bool hide_blue_compensation() const { return hide_blue_compensation_; }

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// For any reason of change: keeps the source limiter at or below the background gain (the
    /// slider moved wins) and greys the mask view with the enable switch. User edits of the
    /// selector grey the preset-driven sliders unless "Custom" is chosen and copy a preset in.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_selector();
    /// Sets the sliders' defaults (`as_default`) or values from a preset.
    void show_preset(const states::Halation& preset, bool as_default);

    bool hide_blue_compensation_;
    OFX::DoubleParam* low_ = nullptr;
    OFX::DoubleParam* high_ = nullptr;
    OFX::DoubleParam* local_diffusion_ = nullptr;
    OFX::DoubleParam* power_ = nullptr;
    OFX::DoubleParam* hue_ = nullptr;
    OFX::DoubleParam* smoothness_ = nullptr;
    OFX::DoubleParam* global_diffusion_ = nullptr;
    OFX::DoubleParam* opacity_ = nullptr;
    /// Not fetched while the blue compensation is hidden.
    OFX::DoubleParam* blue_compensation_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Every slider but amplify: what a preset sets and greys.
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
