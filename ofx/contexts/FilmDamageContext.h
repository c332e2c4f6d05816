#pragma once

#include "ofx/contexts/EffectContext.h"
#include "ofx/contexts/SeenChoice.h"

#include <map>
#include <string>
#include <vector>

namespace OFX {
class BooleanParam;
class DoubleParam;
class IntParam;
class StrChoiceParam;
class ValueParam;
} // namespace OFX

namespace korvell::ofx {

/// The panel of film damage (the film-damage record): one group of sliders per damage type of
/// the patch repository (dust, hairs, scratches) and the global amount, period, opacity and
/// chromaticity, or a preset of the bundle for the per-type values and the global ones over it.
class FilmDamageContext : public EffectContext {
public:
    FilmDamageContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    /// Switches amount jitter off together with the damage.
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// User edits only: greys the preset-driven parameters unless "Custom" is chosen; switching
    /// damage off drops the cached damage textures; choosing a preset copies its values into
    /// the parameters (not a change that leaves the selector's value).
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    /// The parameters of one damage type; any may be null.
    struct DamageTypeParams {
        OFX::IntParam* amount = nullptr;
        OFX::DoubleParam* scale = nullptr;
        OFX::DoubleParam* negative_balance = nullptr;
        OFX::DoubleParam* size_balance = nullptr;
        OFX::BooleanParam* enabled = nullptr;
    };

    void fill_selector();
    /// A preset chosen by the user: its globals and per-type values into the parameters.
    void apply_preset(const states::FilmDamage& preset);
    /// The preset's per-type values as the parameters' defaults (`as_default`) or values.
    void show_types(const states::FilmDamage& preset, bool as_default);

    OFX::DoubleParam* total_amount_ = nullptr;
    OFX::IntParam* period_ = nullptr;
    OFX::BooleanParam* amount_jitter_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* opacity_ = nullptr;
    OFX::DoubleParam* chromaticity_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    /// Keyed by the damage type's name ("Dust"), as the parameter names and presets are.
    std::map<std::string, DamageTypeParams> types_;
    /// The damage types' default records, in the patch repository's order.
    std::vector<states::PatchState> type_defaults_;
    /// The global period, opacity and chromaticity and every per-type parameter: what a preset
    /// greys.
    std::vector<OFX::ValueParam*> preset_driven_;
    SeenChoice seen_choice_;
};

} // namespace korvell::ofx
