/*
 * Declares and runs the film damage panel: global amount, period, opacity, chromaticity, jitter
 * and enable, plus one group of amount, scale, balances and enable per damage type in the patch
 * repository. Types are keyed by name: parameter names are built from it, and types_ maps each
 * name to its fetched parameters. A global profile selector drives the per-type parameters and the
 * period, chromaticity and opacity globals. update_state builds the record from the sliders under
 * Custom or from the preset otherwise, then lays the globals and switches over it.
 */
#include "ofx/contexts/FilmDamageContext.h"

#include "core/presets/ProfileRepositories.h"
#include "framework/damage/patch_cache.h"
#include "framework/damage/patch_repo.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/PresetSelector.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

#include <algorithm>

namespace korvell::ofx {

namespace {

constexpr const char* selector_name = "filmDamageGlobalPresetSelector";
constexpr const char* enabled_name = "filmDamageEnabled";

/// The damage types' default records, in the patch repository's order.
std::vector<states::PatchState> damage_type_defaults() {
    const patch_repo& repository = patch_repo_instance();
    std::vector<states::PatchState> types;
    // An id whose bundle lookup fails is skipped rather than adding an empty type.
    for (const std::uint64_t id : repository.get_ids({}))
        if (const auto bundle = repo_get_by_hash(repository, id)) types.push_back(bundle->get_state());
    return types;
}

/// The names of one damage type's parameters start with this.
std::string type_prefix(const std::string& name) { return "filmDamageGroup" + name; }

/// Amounts are whole patch counts on the panel.
int amount_of(const states::PatchState& type) { return static_cast<int>(type.amount.value); }

} // namespace

FilmDamageContext::FilmDamageContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    total_amount_ = fetch_double_param(*owner, "amountImpactDamageGroup");
    period_ = fetch_int_param(*owner, "filmDamageGlobalPeriod");
    amount_jitter_ = fetch_bool_param(*owner, "filmDamageAmountJitter");
    enabled_ = fetch_bool_param(*owner, enabled_name);
    opacity_ = fetch_double_param(*owner, "filmDamageGlobalOpacity");
    chromaticity_ = fetch_double_param(*owner, "filmDamageGlobalChromaticity");
    selector_ = fetch_str_choice_param(*owner, selector_name);
    // Kept so that update_state can walk every type the panel has sliders for, even one missing
    // from the current record.
    type_defaults_ = damage_type_defaults();
    for (const states::PatchState& type : type_defaults_) {
        const std::string prefix = type_prefix(type.name);
        // A parameter the host lacks stays null in the group; update_state reads a null one as 0.
        DamageTypeParams params;
        params.amount = fetch_int_param(*owner, prefix + "_amount");
        params.scale = fetch_double_param(*owner, prefix + "_scale");
        params.negative_balance = fetch_double_param(*owner, prefix + "_negative_balance");
        params.size_balance = fetch_double_param(*owner, prefix + "_size_balance");
        params.enabled = fetch_bool_param(*owner, prefix + "_enabled");
        // Two types with the same name share one entry, and the later one's parameters win.
        types_[type.name] = params;
    }
    // Total amount stays out of the preset-driven list, so a preset never greys it.
    for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{period_, chromaticity_, opacity_})
        if (param) preset_driven_.push_back(param);
    // The per-type checkboxes are greyed together with the sliders.
    for (const auto& [name, params] : types_)
        for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{
                 params.amount, params.enabled, params.negative_balance, params.size_balance, params.scale})
            if (param) preset_driven_.push_back(param);
    if (selector_) fill_selector();
    if (selector_) seen_choice_.note(preset_choice(selector_));
    enable_preset_driven(selector_, preset_driven_);
}

void FilmDamageContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::FilmDamage& defaults = default_state().film_damage;
    auto* page = define_panel_page(desc, "filmDamageGroup", "Film Damage");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Film Damage Profile", page);
    struct DescribedType {
        OFX::IntParamDescriptor* amount;
        OFX::DoubleParamDescriptor *scale, *size_balance, *negative_balance;
        OFX::BooleanParamDescriptor* enabled;
    };
    std::map<std::string, DescribedType> described;
    for (const states::PatchState& type : damage_type_defaults()) {
        const std::string& n = type.name;
        const std::string prefix = type_prefix(n);
        DescribedType& params = described[n];
        // The amount range is the record's min and max truncated to whole counts.
        params.amount = define_int_param(desc, prefix + "_amount", n + " Amount", n + " Amount", page, amount_of(type),
                                         static_cast<int>(type.amount.min), static_cast<int>(type.amount.max), true);
        params.scale = define_range_param(desc, prefix + "_scale", "Scale", n + " Scale", page, type.scale, 0.1);
        params.size_balance = define_range_param(desc, prefix + "_size_balance", "Size Balance",
                                                 n + " Size Balance", page, type.size_balance, 0.1);
        params.negative_balance = define_range_param(desc, prefix + "_negative_balance", "White-Black",
                                                     n + " White-Black", page, type.negative_balance, 0.1);
        params.enabled = define_bool_param(desc, prefix + "_enabled", n + " Enabled", page, type.enabled);
    }
    // What show_types sets as the instance's defaults; the globals keep theirs.
    describe_preset_selector<states::FilmDamageProfileList>(*selector, [&](const states::FilmDamage& preset) {
        for (const states::PatchState& type : preset.get_damage_types()) {
            // A preset type whose name the repository lacks has no descriptors and is skipped.
            const auto found = described.find(type.name);
            if (found == described.end()) continue;
            found->second.amount->setDefault(amount_of(type));
            found->second.scale->setDefault(type.scale.value);
            found->second.negative_balance->setDefault(type.negative_balance.value);
            found->second.size_balance->setDefault(type.size_balance.value);
            found->second.enabled->setDefault(type.enabled);
        }
    });
    define_range_param(desc, "amountImpactDamageGroup", "Total Amount", "Total Amount", page, defaults.total_amount,
                       0.1f);
    // The period runs from 1 up to the default record's length in frames.
    define_int_param(desc, "filmDamageGlobalPeriod", "Global Period", "The Frequency of Amount Changing in Frames",
                     page, defaults.period, 1, defaults.length, true);
    define_range_param(desc, "filmDamageGlobalOpacity", "Global Opacity", "Global Opacity", page, defaults.opacity,
                       0.1);
    define_range_param(desc, "filmDamageGlobalChromaticity", "Global Chromaticity", "Global Chromaticity", page,
                       defaults.chromaticity, 0.1);
    // Both switches default on when feature word 2 has the film damage bit, else as the default
    // record has them.
    define_bool_param(desc, "filmDamageAmountJitter", "Amount Jitter", page,
                        enable_default(feature::film_damage, defaults.amount_jitter))
        ->setLabels("Amount Jitter", "Amount Jitter", "Amount Jitter Enabled");
    define_bool_param(desc, enabled_name, "Enabled", page, enable_default(feature::film_damage, defaults.enabled))
        ->setLabels("Enabled", "All Damage Enabled", "All Damage Enabled");
}

State FilmDamageContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // Jitter is switched off along with damage, in the checkboxes and in the returned State.
    if (enabled_) enabled_->setValue(false);
    if (amount_jitter_) amount_jitter_->setValue(false);
    state.film_damage.enabled = false;
    state.film_damage.amount_jitter = false;
    return state;
}

State FilmDamageContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Taken before the reason check so seen_choice_ is given every selector change, not only user
    // edits.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    if (args.reason != OFX::eChangeUserEdit) return state;
    enable_preset_driven(selector_, preset_driven_);
    // Only the global switch is mirrored at once into the State; the other parameters wait for
    // update_state.
    if (name == enabled_name && enabled_) {
        const bool on = bool_param_value(*enabled_);
        state.film_damage.enabled = on;
        // Damage textures are made again when damage comes back on.
        if (!on) patch_cache_instance().clear();
    }
    if (!chosen) return state;
    const auto preset = find_preset<states::FilmDamageProfileList>(preset_choice(selector_),
                                                                   "FilmDamage::changed_param", nullptr);
    // An unfound preset leaves every parameter as it was.
    if (preset) apply_preset(preset->profile);
    return state;
}

State FilmDamageContext::update_state(State state, double time) {
    states::FilmDamage& record = state.film_damage;
    // Saved now because the preset branch replaces the whole record, include with it.
    const bool include = record.include;
    const std::string choice = preset_choice(selector_);
    if (is_custom_preset(choice)) {
        const std::vector<states::PatchState> types = record.get_damage_types();
        for (const states::PatchState& defaults : type_defaults_) {
            // Every type the panel has sliders for, also one that a preset chosen before left
            // out of the record (or named otherwise): the sliders bring it back.
            const auto held = std::find_if(types.begin(), types.end(),
                                           [&](const states::PatchState& type) { return type.id == defaults.id; });
            // A type the record already holds keeps its other fields; only those the sliders cover
            // are replaced. E.g. a held type with the same id but another name gets the panel's
            // name back.
            states::PatchState type = held != types.end() ? *held : defaults;
            type.name = defaults.name;
            const DamageTypeParams& params = types_.at(defaults.name);
            // A parameter the host lacks gives 0 (off for the switch).
            type.amount.value = params.amount ? static_cast<float>(int_value_at(*params.amount, time)) : 0.0f;
            type.scale.value = params.scale ? float_value_at(*params.scale, time) : 0.0f;
            type.negative_balance.value =
                params.negative_balance ? float_value_at(*params.negative_balance, time) : 0.0f;
            type.size_balance.value = params.size_balance ? float_value_at(*params.size_balance, time) : 0.0f;
            type.enabled = params.enabled && bool_param_value(*params.enabled);
            record.set_patch_state(type);
        }
    } else if (const auto preset = find_preset<states::FilmDamageProfileList>(choice, "FilmDamage::update_state",
                                                                               "FilmDamageContext::update_state")) {
        // The preset record replaces the incoming one whole, types included; no per-type slider is
        // read.
        record = preset->profile;
    }
    // The global sliders apply on top of a preset too.
    read_double_param(opacity_, time, record.opacity.value);
    if (period_) record.period = int_value_at(*period_, time);
    read_double_param(total_amount_, time, record.total_amount.value);
    read_double_param(chromaticity_, time, record.chromaticity.value);
    // The enable switch always wins over the preset's flag; jitter does so only when its checkbox
    // exists.
    record.enabled = enabled_ && bool_param_value(*enabled_);
    if (amount_jitter_) record.amount_jitter = bool_param_value(*amount_jitter_);
    // Presence is the instance's to say, never a preset's.
    record.include = include;
    return state;
}

void FilmDamageContext::fill_selector() {
    // Presets handed back by filling set the per-type defaults only; the globals keep the defaults
    // declared in define_params.
    fill_preset_selector<states::FilmDamageProfileList>(
        *selector_, "FilmDamage::selector", [this](const states::FilmDamage& preset) { show_types(preset, true); });
}

void FilmDamageContext::apply_preset(const states::FilmDamage& preset) {
    // Each global is set only where the host has it, as everywhere else in the panel.
    put_value(total_amount_, preset.total_amount.value, false);
    put_value(period_, preset.period, false);
    put_value(chromaticity_, preset.chromaticity.value, false);
    put_value(opacity_, preset.opacity.value, false);
    // Globals first, then the per-type parameters, whose sliders also lose their keys.
    show_types(preset, false);
}

void FilmDamageContext::show_types(const states::FilmDamage& preset, bool as_default) {
    for (const states::PatchState& type : preset.get_damage_types()) {
        const auto found = types_.find(type.name);
        // Preset types the panel has no sliders for are skipped, and panel types the preset lacks
        // keep their sliders untouched.
        if (found == types_.end()) continue;
        const DamageTypeParams& params = found->second;
        // Only a real choice drops the keys, so a keyed slider takes the preset's value at every
        // time; setting defaults leaves animation alone.
        if (!as_default)
            for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{
                     params.amount, params.scale, params.negative_balance, params.size_balance})
                if (param) delete_keys(*param);
        put_value(params.amount, amount_of(type), as_default);
        put_value(params.scale, type.scale.value, as_default);
        put_value(params.negative_balance, type.negative_balance.value, as_default);
        put_value(params.size_balance, type.size_balance.value, as_default);
        // A chosen preset leaves the checkbox's value; whether it can be clicked follows the preset.
        if (as_default) put_value(params.enabled, type.enabled, true);
        else if (params.enabled) params.enabled->setEnabled(type.enabled);
    }
}

} // namespace korvell::ofx
