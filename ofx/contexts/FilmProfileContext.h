#pragma once

#include "ofx/contexts/EffectContext.h"

#include <string>

namespace OFX {
class BooleanParam;
class DoubleParam;
class PushButtonParam;
class StrChoiceParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of the film stock (the film record) and, with feature bit 0x80000, of the film
/// developer (the input's developer record). The profile selector lists the user's film-profile
/// database; while that is empty it offers only "update_profiles" and shows the download button.
class FilmProfileContext : public EffectContext {
public:
    /// With an owner, fetches its parameters and fills the profile selector at time 0.
    FilmProfileContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                       OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    /// Rebuilds the selector's options from the film database and selects the current or the
    /// default profile at `time`.
    void fill_film_profiles(double time);

    // Null where the owner's parameter set lacks the parameter. Not owned.
    OFX::PushButtonParam* download_button_ = nullptr;
    OFX::StrChoiceParam* profile_list_ = nullptr;
    OFX::DoubleParam* iso_index_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* developer_color_boost_ = nullptr;
    OFX::DoubleParam* developer_contrast_ = nullptr;
    OFX::DoubleParam* developer_midtone_ = nullptr;
    OFX::DoubleParam* developer_color_contrast_ = nullptr;
    OFX::BooleanParam* developer_enabled_ = nullptr;
    /// The plug-in's default film profile when the database has it; set by the first fill
    /// that finds it.
    std::string default_profile_id_;
};

} // namespace korvell::ofx
