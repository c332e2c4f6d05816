#pragma once

#include "ofx/contexts/EffectContext.h"
#include "ofx/contexts/SeenChoice.h"

namespace OFX {
class BooleanParam;
class ChoiceParam;
class DoubleParam;
class StrChoiceParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of overscan and film gate (the overscan record): frames the picture in a film gate
/// of the gate catalogue, with its shape, perforations, lens zoom and offset, gate defocus,
/// scanner exposure and flip.
class OverscanContext : public EffectContext {
public:
    /// With an owner, fills the gate choice from the gate catalogue and the shape choice from the
    /// chosen gate. A saved shape that the gate offers is kept; otherwise the gate's first shape
    /// is chosen.
    OverscanContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only: the gate goes into the State and, when it moved from where the panel saw
    /// it, refills the shapes (the first one chosen); a new shape goes into the State, and the
    /// enable switch goes into the State; switching it off also empties the process-wide gates
    /// cache.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    void fill_gate_options();
    /// `keep_chosen`: a chosen shape that the gate offers stays chosen.
    void fill_shape_options(const std::string& gate_id, bool keep_chosen);

    // Owned by the owner effect's parameter set; null when it lacks the parameter.
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* static_gate_ = nullptr;
    OFX::BooleanParam* flip_ = nullptr;
    OFX::ChoiceParam* perforation_ = nullptr;
    OFX::ChoiceParam* orientation_ = nullptr;
    OFX::DoubleParam* scale_ = nullptr;
    OFX::DoubleParam* lens_zoom_ = nullptr;
    OFX::DoubleParam* offset_x_ = nullptr;
    OFX::DoubleParam* offset_y_ = nullptr;
    OFX::DoubleParam* gate_defocus_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::StrChoiceParam* gate_ = nullptr;
    OFX::StrChoiceParam* shape_ = nullptr;
    SeenChoice seen_gate_;
};

} // namespace korvell::ofx
