/*
 * Declares and runs the film breath panel: a profile selector filled from the breath profile
 * bundle, the period, exposure, contrast and colour sliders it drives, and an impact slider that
 * stays live. An owned panel fetches its parameters, fills the selector, notes the current choice
 * and greys the preset-driven sliders. A user choosing a preset clears those sliders' keys and
 * copies the preset's values in; update_state then reads either the sliders (Custom) or the preset
 * itself into the record, with impact and the enable switch always taken from the panel.
 */
#include "ofx/contexts/FilmBreathContext.h"

#include "core/presets/ProfileRepositories.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/PresetSelector.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {
constexpr const char* selector_name = "filmBreathProfileSelector";
/// Where the selector's log lines say they come from (the missing list reads "selector" in every
/// operation).
constexpr const char* selector_where = "FilmBreath::selector";
} // namespace

FilmBreathContext::FilmBreathContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    enabled_ = fetch_bool_param(*owner, "filmBreathEnabled");
    period_ = fetch_int_param(*owner, "filmBreathPeriod");
    exposure_ = fetch_double_param(*owner, "filmBreathExposure");
    contrast_ = fetch_double_param(*owner, "filmBreathContrast");
    color_ = fetch_double_param(*owner, "filmBreathColor");
    // Impact is left out of this list, so a preset never greys it, matching update_state reading
    // it under presets too.
    for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{period_, exposure_, contrast_, color_})
        if (param) preset_driven_.push_back(param);
    impact_ = fetch_double_param(*owner, "filmBreathImpact");
    selector_ = fetch_str_choice_param(*owner, selector_name);
    if (selector_) fill_selector();
    // Records the choice as it stands after filling, the one later changes are checked against
    // through seen_choice_.moved.
    if (selector_) seen_choice_.note(preset_choice(selector_));
    enable_preset_driven(selector_, preset_driven_);
}

void FilmBreathContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::FilmBreath& defaults = default_state().film_breath;
    auto* page = define_panel_page(desc, "filmBreath", "Film Breath");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Film Breath profile", page);
    auto* period = define_int_param(desc, "filmBreathPeriod", "Period", "Breath Duration In Frames", page,
                                    defaults.period, 1, 120, true);
    auto* exposure =
        define_range_param(desc, "filmBreathExposure", "Exposure", "Exposure Breath", page, defaults.exposure.impact, 1);
    auto* contrast = define_range_param(desc, "filmBreathContrast", "Tonal Contrast", "Tonal Contrast Breath", page,
                                        defaults.contrast.impact, 1);
    auto* color = define_range_param(desc, "filmBreathColor", "Color", "Color Breath", page, defaults.color.impact, 1);
    auto* impact = define_range_param(desc, "filmBreathImpact", "Impact", "Total Impact Breath", page, defaults.impact, 1);
    // The enable default follows the film breath bit of feature word 2 before the record's own
    // setting.
    define_bool_param(desc, "filmBreathEnabled", "Enabled", page,
                        enable_default(feature::film_breath, defaults.enabled));
    // What show_preset sets as the instance's defaults.
    describe_preset_selector<states::FilmBreathProfileList>(*selector, [&](const states::FilmBreath& preset) {
        period->setDefault(preset.period);
        exposure->setDefault(preset.exposure.impact.value);
        contrast->setDefault(preset.contrast.impact.value);
        color->setDefault(preset.color.impact.value);
        impact->setDefault(preset.impact.value);
    });
}

State FilmBreathContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // The returned State is switched off as well as the checkbox, so it is off even before
    // update_state reads the checkbox again.
    if (enabled_) enabled_->setValue(false);
    state.film_breath.enabled = false;
    return state;
}

State FilmBreathContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Worked out before the reason check, so the selector's new choice reaches seen_choice_ on
    // every change, host and plug-in ones included, not only on user edits.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    if (args.reason != OFX::eChangeUserEdit) return state;
    enable_preset_driven(selector_, preset_driven_);
    if (!chosen) return state;
    // When the choice names no preset found in the bundle, the sliders keep their values.
    const auto preset = find_preset<states::FilmBreathProfileList>(preset_choice(selector_), selector_where, nullptr);
    if (!preset) return state;
    // Keys go first, so animation at other times cannot override the preset's values.
    for (OFX::ValueParam* param : preset_driven_) delete_keys(*param);
    show_preset(preset->profile, false);
    return state;
}

State FilmBreathContext::update_state(State state, double time) {
    states::FilmBreath& record = state.film_breath;
    const std::string choice = preset_choice(selector_);
    // Under Custom the record takes the sliders' values at `time`; the period only where the host
    // has that slider.
    if (is_custom_preset(choice)) {
        if (period_) record.period = int_value_at(*period_, time);
        read_double_param(exposure_, time, record.exposure.impact.value);
        read_double_param(contrast_, time, record.contrast.impact.value);
        read_double_param(color_, time, record.color.impact.value);
        read_double_param(impact_, time, record.impact.value);
    } else if (const auto preset = find_preset<states::FilmBreathProfileList>(choice, selector_where,
                                                                               "FilmBreath::update_state")) {
        const states::FilmBreath& values = preset->profile;
        // The preset's enabled flag is copied but replaced below by the checkbox.
        record.enabled = values.enabled;
        record.period = values.period;
        record.length = values.length;
        record.exposure = values.exposure;
        record.contrast = values.contrast;
        record.color = values.color;
        record.impact = values.impact;
        // Impact stays live under a preset: the user can scale a preset's breath without going to Custom.
        read_double_param(impact_, time, record.impact.value);
    }
    // Whatever the branch, the switch alone decides, and with no switch breath is off. A choice
    // that is neither Custom nor a found preset leaves the other fields as the State brought them.
    record.enabled = enabled_ && bool_param_value(*enabled_);
    return state;
}

void FilmBreathContext::fill_selector() {
    // Each preset handed back sets the sliders' defaults, not their values.
    fill_preset_selector<states::FilmBreathProfileList>(
        *selector_, selector_where, [this](const states::FilmBreath& preset) { show_preset(preset, true); });
}

void FilmBreathContext::show_preset(const states::FilmBreath& preset, bool as_default) {
    // Impact is shown too, although it is not among the greyed preset-driven sliders.
    put_value(period_, preset.period, as_default);
    put_value(exposure_, preset.exposure.impact.value, as_default);
    put_value(contrast_, preset.contrast.impact.value, as_default);
    put_value(color_, preset.color.impact.value, as_default);
    put_value(impact_, preset.impact.value, as_default);
}

} // namespace korvell::ofx
