#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class DoubleParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of the per-channel blur (the blur record): a radius per channel, optionally ganged
/// so that moving one radius drags the other two. Its page "blurGroup" is shared with the
/// expand panel; this panel, defined after it, gives the page its labels.
class BlurContext : public EffectContext {
public:
    BlurContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    // Null where the owner's parameter set lacks the parameter. Not owned.
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* legacy_ = nullptr;
    OFX::BooleanParam* gang_ = nullptr;
    OFX::DoubleParam* red_ = nullptr;
    OFX::DoubleParam* green_ = nullptr;
    OFX::DoubleParam* blue_ = nullptr;
};

} // namespace korvell::ofx
