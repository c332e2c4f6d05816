#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class BooleanParam;
class Double2DParam;
class DoubleParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of vignette (the vignette record): exposure towards the frame edges around a
/// movable centre, with size, feather, aspect ratio and a mask view.
class VignetteContext : public EffectContext {
public:
    VignetteContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// Reads the panel at `time`. The centre turns with a horizontal film: when the overscan the
    /// State holds is present, on and horizontal, (x, y) is stored as (y, -x).
    State update_state(State state, double time) override;

private:
    // Owned by the owner effect's parameter set; null when it lacks the parameter.
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::DoubleParam* size_ = nullptr;
    OFX::DoubleParam* feather_ = nullptr;
    OFX::Double2DParam* position_ = nullptr;
    OFX::BooleanParam* position_interaction_ = nullptr;
    OFX::DoubleParam* ratio_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
};

} // namespace korvell::ofx
