/*
 * Binds the film-grain panel to the host's parameters and to the bundled grain presets. The
 * constructor fetches the parameters and registers the ones a preset controls in preset_driven_ as
 * it fetches them. It then fills the preset selector, which sets their defaults, and notes the
 * current choice in seen_choice_. changed_param greys or ungreys the driven parameters; when the
 * user moves to a new preset, it clears their keys and copies the preset in. update_state fills
 * the State's grain record either from every control (Custom) or from the preset, with the amount
 * slider and Enabled read live in both cases. grain_preset wraps the repository lookup with this
 * panel's own error messages.
 */
#include "ofx/contexts/GrainContext.h"

#include "core/presets/ProfileRepositories.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/PresetSelector.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

#include <optional>

namespace korvell::ofx {

namespace {

// Name shared by define_params, the constructor and changed_param; they must agree for a selector
// edit to be recognised.
constexpr const char* selector_name = "grainProfileSelector";

/// The grain preset with this id. Unlike the other panels, the grain panel reports a missing
/// list as "<where>: grain profile repository not initialized".
std::optional<PresetItem<states::GrainProfileList>> grain_preset(const std::string& id, const char* list_where,
                                                                 const char* id_where) {
    // list_where labels a missing repository. id_where labels an unknown id and may be null to
    // stay silent, as changed_param passes it.
    const auto list = states::get_profile_repository<states::GrainProfileList>();
    if (!list) {
        OFX::Log::error(true, "%s: grain profile repository not initialized", list_where);
        return std::nullopt;
    }
    auto found = (*list)->get_by_id(id);
    if (!found) {
        if (id_where) OFX::Log::error(true, "%s: No profile found with id: %s", id_where, id.c_str());
        return std::nullopt;
    }
    // Moved out of the repository's optional result into this function's own optional.
    return std::move(*found);
}

/// A choice of two options, not animated.
OFX::ChoiceParamDescriptor* define_two_way_choice(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                  const std::string& label, const std::string& hint,
                                                  OFX::PageParamDescriptor* page, int value,
                                                  const std::pair<const char*, const char*> (&options)[2]) {
    // Options are appended in the given order, so value 0 selects the first pair and 1 the second.
    auto* param = define_choice_param(desc, name, label, hint, page);
    param->setDefault(value);
    for (const auto& [option, option_hint] : options) param->appendOption(option, option_hint);
    param->setAnimates(false);
    param->setEnabled(true);
    param->setEvaluateOnChange(true);
    return param;
}

// Reads the index without a time, so any animation is ignored; if getValue leaves it untouched,
// the result is 0.
int current_index(const OFX::ChoiceParam& param) {
    int value = 0;
    param.getValue(value);
    return value;
}

} // namespace

GrainContext::GrainContext(std::int32_t feature_word1, std::int32_t feature_word2,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    // Registers a non-null parameter as preset-driven and passes it through, so fetching and
    // registering happen in one step. The template accepts both double and choice parameters.
    const auto driven = [this]<typename Param>(Param* param) {
        if (param) preset_driven_.push_back(param);
        return param;
    };
    // Amount, enabled, cluster size and clustered are not driven, so presets never grey them.
    amount_ = fetch_double_param(*owner, "grainAmount");
    resolution_ = driven(fetch_double_param(*owner, "grainResolutionFactor"));
    size_ = driven(fetch_double_param(*owner, "grainSizeScale"));
    shadows_ = driven(fetch_double_param(*owner, "grainShadows"));
    midtones_ = driven(fetch_double_param(*owner, "grainMidtones"));
    highlights_ = driven(fetch_double_param(*owner, "grainHighlights"));
    chroma_ = driven(fetch_double_param(*owner, "grainColorAmount"));
    enabled_ = fetch_bool_param(*owner, "grainEnabled");
    cluster_size_ = fetch_double_param(*owner, "grainClusterSize");
    clustered_ = fetch_bool_param(*owner, "grainIsClustered");
    film_type_ = driven(fetch_choice_param(*owner, "grainResolutionType"));
    generator_ = driven(fetch_choice_param(*owner, "grainTypeGenerator"));
    selector_ = fetch_str_choice_param(*owner, selector_name);
    // Filling sets defaults before the choice is noted as the baseline for changed_param.
    if (selector_) fill_selector();
    if (selector_) seen_choice_.note(preset_choice(selector_));
    // Greys or ungreys the driven parameters to match the choice the instance was loaded with.
    enable_preset_driven(selector_, preset_driven_);
}

void GrainContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Grain& defaults = default_state().grain_options;
    auto* page = define_panel_page(desc, "grainGroup", "Film Grain");
    page->setLabels("Film Grain", "Film Grain Emulation", "Film Grain Emulation");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Film Grain Profile", page);
    // Size steps by 0.01; the sliders made below step by 1.
    auto* size = define_range_param(desc, "grainSizeScale", "Size", "Apply Grain Size", page, defaults.scale, 0.01);
    const auto slider = [&](const std::string& name, const std::string& label, const std::string& hint,
                            const states::Range& range) {
        return define_double_param(desc, name, label, hint, page, range.value, range.min, range.max, 1, true);
    };
    auto* amount = slider("grainAmount", "Amount", "Apply Total Grain Amount", defaults.amount);
    // The record runs from fine (min 100) to coarse (max 0); the slider runs upwards.
    const states::MappedRange& resolution_range = defaults.resolution_factor;
    // Passing max and then min turns the record's 100-to-0 range into slider bounds of 0 to 100.
    auto* resolution =
        define_double_param(desc, "grainResolutionFactor", "Film Resolution", "Apply Total Film Resolution", page,
                            resolution_range.value, resolution_range.max, resolution_range.min, 0.1, true);
    auto* shadows = slider("grainShadows", "Shadows", "Apply Grain Shadows Amount", defaults.shadows);
    auto* midtones = slider("grainMidtones", "Midtones", "Apply Grain Midtones Amount", defaults.midtones);
    auto* highlights = slider("grainHighlights", "Highlights", "Apply Grain Highlights Amount", defaults.highlights);
    auto* chroma = slider("grainColorAmount", "Chroma", "Apply Grain Chroma Amount", defaults.color);
    auto* film_type = define_two_way_choice(desc, "grainResolutionType", "Film Type", "Film Type", page,
                                            defaults.resolution_type, {{"Negative", "Negative"}, {"Positive", "Positive"}});
    // The generator's default is index 0, "Analogue", fixed here rather than read from the default
    // state.
    auto* generator = define_two_way_choice(desc, "grainTypeGenerator", "Mode", "Generator Mode", page, 0,
                                            {{"Analogue", "Analogue Grain"}, {"Noise", "Noise Grain"}});
    // What show_preset sets as the instance's defaults.
    describe_preset_selector<states::GrainProfileList>(*selector, [&](const states::Grain& preset) {
        amount->setDefault(preset.amount.value);
        resolution->setDefault(preset.resolution_factor.value);
        size->setDefault(preset.scale.value);
        shadows->setDefault(preset.shadows.value);
        midtones->setDefault(preset.midtones.value);
        highlights->setDefault(preset.highlights.value);
        chroma->setDefault(preset.color.value);
        film_type->setDefault(preset.resolution_type);
        generator->setDefault(preset.type);
    });
    // Hidden uniformity slider, 0.4 to 3.0 in steps of 0.001, read only under Custom.
    define_double_param(desc, "grainClusterSize", "Uniformity", "Apply Grain Uniformity Amount", page,
                        defaults.cluster_size, 0.4, 3.0, 0.001, true)
        ->setIsSecret(true);
    // Hidden, and animated as the host's default has it.
    auto* clustered = desc.defineBooleanParam("grainIsClustered");
    // A null result means the name already exists as another kind of parameter, which is raised as
    // an OFX type exception.
    if (!clustered) throw OFX::Exception::TypeRequest("Parameter grainIsClustered is already defined as another kind");
    clustered->setLabels("Clustered", "Clustered", "Clustered");
    clustered->setDefault(defaults.is_clustered);
    clustered->setEvaluateOnChange(true);
    clustered->setIsSecret(true);
    page->addChild(*clustered);
    define_bool_param(desc, "grainEnabled", "Enabled", page, enable_default(feature::grain, defaults.enabled));
}

State GrainContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.grain_options.enabled = false;
    return state;
}

State GrainContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Evaluated before the reason check, so seen_choice_ is consulted on every selector event, not
    // only on user edits.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    // Changes the host or plug-in makes leave the panel as it is.
    if (args.reason != OFX::eChangeUserEdit) return state;
    enable_preset_driven(selector_, preset_driven_);
    if (!chosen) return state;
    // A null id_where keeps an unknown id silent here; update_state logs it instead.
    const auto preset = grain_preset(preset_choice(selector_), "GrainContext::changed_param", nullptr);
    if (!preset) return state;
    // Keys go first so the preset's values hold at every time instead of being overridden by
    // existing animation.
    for (OFX::ValueParam* param : preset_driven_) delete_keys(*param);
    // With as_default false the preset becomes the controls' values.
    show_preset(preset->profile, false);
    return state;
}

State GrainContext::update_state(State state, double time) {
    states::Grain& record = state.grain_options;
    const std::string choice = preset_choice(selector_);
    if (is_custom_preset(choice)) {
        // Custom: each present control is read at the given time; the choices are read without a
        // time through current_index.
        if (amount_) record.amount.value = float_value_at(*amount_, time);
        if (resolution_) record.resolution_factor.value = float_value_at(*resolution_, time);
        if (size_) record.scale.value = float_value_at(*size_, time);
        if (shadows_) record.shadows.value = float_value_at(*shadows_, time);
        if (midtones_) record.midtones.value = float_value_at(*midtones_, time);
        if (highlights_) record.highlights.value = float_value_at(*highlights_, time);
        if (chroma_) record.color.value = float_value_at(*chroma_, time);
        // Cluster size and clustered are read only here; under a preset they come from
        // take_preset.
        if (cluster_size_) record.cluster_size = float_value_at(*cluster_size_, time);
        if (clustered_) record.is_clustered = bool_value_at(*clustered_, time);
        if (film_type_) record.resolution_type = current_index(*film_type_);
        if (generator_) record.type = current_index(*generator_);
    } else if (const auto preset = grain_preset(choice, "GrainContext::update_state", "FilmGrain::update_state")) {
        // Copies the preset's profile into the record through take_preset, where the gate-weave
        // panel assigns its whole record.
        take_preset(record, preset->profile);
        // Amount stays live under a preset: the user can scale a preset's grain without going to Custom.
        if (amount_) record.amount.value = float_value_at(*amount_, time);
    }
    // Read at the given time; false when the Enabled parameter is missing.
    record.enabled = enabled_ && bool_value_at(*enabled_, time);
    return state;
}

void GrainContext::fill_selector() {
    // Each preset's values become the controls' defaults through show_preset with as_default true.
    fill_preset_selector<states::GrainProfileList>(*selector_, "Grain::update_selectors",
                                                   [this](const states::Grain& preset) { show_preset(preset, true); });
}

void GrainContext::show_preset(const states::Grain& preset, bool as_default) {
    // Covers the amount and the driven controls, but not cluster size or clustered.
    put_value(amount_, preset.amount.value, as_default);
    put_value(resolution_, preset.resolution_factor.value, as_default);
    put_value(size_, preset.scale.value, as_default);
    put_value(shadows_, preset.shadows.value, as_default);
    put_value(midtones_, preset.midtones.value, as_default);
    put_value(highlights_, preset.highlights.value, as_default);
    put_value(chroma_, preset.color.value, as_default);
    put_value(film_type_, preset.resolution_type, as_default);
    put_value(generator_, preset.type, as_default);
}

} // namespace korvell::ofx
