#pragma once

#include "ofx/contexts/EffectContext.h"
#include "platform/PrintProfileChoices.h"

#include <vector>

namespace OFX {
class BooleanParam;
class DoubleParam;
class PushButtonParam;
class StrChoiceParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of print film and colour head (the print record with its colour head and split
/// toning). Feature word 1 decides what it declares: the print page (bits 0x20, 0x4000), in it
/// the print-profile selector with its companions (bit 0x40), and the colour-head page (bits
/// 0x80, 0x4000).
class FilmPrintContext : public EffectContext {
public:
    /// With an owner, fills the print-profile selector from the print database (when it has one).
    FilmPrintContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    /// Switches print, colour head and split toning off.
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only, and only on the parameters: the colour-head gang moves the three filters
    /// together, a new print profile enables Target White as the profile uses it. The State
    /// comes back unchanged; the values reach it through update_state.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// Refills the print-profile selector from the print database.
    State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// Reads the panel at `time`; the chosen print profile is resolved into the State through
    /// the user container.
    State update_state(State state, double time) override;

    /// The print transforms the selector offers, in option order (empty without a selector).
    const std::vector<platform::PrintProfileChoice>& print_choices() const { return choices_; }

private:
    /// `refresh`: rebuild the process-wide list from the print database first.
    void fill_print_profiles(bool refresh);
    /// Sets the other two filters to the value of `moved` at `time`.
    void gang_filters(const OFX::DoubleParam& moved, double time);

    // Owned by the owner effect's parameter set; null when it lacks the parameter.
    OFX::StrChoiceParam* profile_list_ = nullptr;
    OFX::PushButtonParam* download_button_ = nullptr;
    OFX::DoubleParam* target_white_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::DoubleParam* contrast_ = nullptr;
    OFX::DoubleParam* color_density_ = nullptr;
    OFX::DoubleParam* saturation_ = nullptr;
    OFX::BooleanParam* film_emulation_ = nullptr;
    OFX::BooleanParam* print_enabled_ = nullptr;
    OFX::DoubleParam* yellow_ = nullptr;
    OFX::DoubleParam* magenta_ = nullptr;
    OFX::DoubleParam* cyan_ = nullptr;
    OFX::DoubleParam* preserve_exposure_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::BooleanParam* color_head_enabled_ = nullptr;
    OFX::BooleanParam* gang_ = nullptr;
    OFX::DoubleParam* shadows_ = nullptr;
    OFX::DoubleParam* midtones_ = nullptr;
    OFX::DoubleParam* highlights_ = nullptr;

    /// This instance's copy of the process-wide print-profile list.
    std::vector<platform::PrintProfileChoice> choices_;
};

} // namespace korvell::ofx
