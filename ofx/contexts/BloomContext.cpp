/*
 * Builds the bloom panel and turns it into the bloom record of State. define_params describes a
 * profile selector, eight sliders and the mask-mode and enabled switches, with defaults from
 * default_state() and per-preset defaults through describe_preset_selector. The constructor
 * fetches these from the owning instance, lists the seven sliders a preset drives in
 * preset_driven_ and notes the current choice in seen_choice_. changed_param uses that list and
 * seen_choice_ to copy a newly chosen preset into the sliders, while update_state reads either the
 * sliders (Custom) or the preset at a given time.
 */
#include "ofx/contexts/BloomContext.h"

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
// Each name is used both to define the parameter and to fetch or match it later, so the two sides
// cannot drift apart.
constexpr const char* selector_name = "bloomProfileSelector";
constexpr const char* enabled_name = "bloomCorrectionEnabled";
/// Where the missing preset list is logged from, in every operation.
constexpr const char* selector_where = "Bloom::selector";
} // namespace

BloomContext::BloomContext(std::int32_t feature_word1, std::int32_t feature_word2,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // Without an owner nothing is fetched: every pointer stays null and preset_driven_ stays
    // empty.
    if (!owner) return;
    // Adds a found slider to preset_driven_ and returns it, so one line stores the pointer and
    // lists it; amplify and the switches are fetched without it and so stay the user's under a
    // preset.
    const auto driven = [this](OFX::DoubleParam* param) {
        if (param) preset_driven_.push_back(param);
        return param;
    };
    threshold_ = driven(fetch_double_param(*owner, "bloomHighlightsThreshold"));
    falloff_ = driven(fetch_double_param(*owner, "bloomFalloff"));
    impact_ = driven(fetch_double_param(*owner, "bloomImpact"));
    details_ = driven(fetch_double_param(*owner, "bloomDetails"));
    diffusion_ = driven(fetch_double_param(*owner, "bloomDiffusionDepth"));
    amplify_ = fetch_double_param(*owner, "bloomAmplifyBrightness");
    lights_ = driven(fetch_double_param(*owner, "bloomLightsMaskLevel"));
    mask_mode_ = fetch_bool_param(*owner, "bloomMaskMode");
    enabled_ = fetch_bool_param(*owner, enabled_name);
    saturation_ = driven(fetch_double_param(*owner, "bloomSaturation"));
    // The mask-mode switch starts greyed or not from the stored enabled value, as changed_param
    // later does on each switch change.
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(bool_param_value(*enabled_));
    selector_ = fetch_str_choice_param(*owner, selector_name);
    // The options are filled before the choice is read, and seen_choice_ starts from that choice
    // for changed_param's moved() check.
    if (selector_) fill_selector();
    if (selector_) seen_choice_.note(preset_choice(selector_));
    enable_preset_driven(selector_, preset_driven_);
}

void BloomContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Bloom& defaults = default_state().bloom_options;
    const states::Bloom::Thresholds& threshold = defaults.bloom.thresholds;
    auto* page = define_panel_page(desc, "bloomGroup", "Bloom");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Bloom Profile", page);
    auto* threshold_param =
        define_double_param(desc, "bloomHighlightsThreshold", "Highlights", "Apply Highlights Threshold", page,
                            threshold.upper_value, threshold.min, threshold.max, 1, true);
    auto* falloff = define_range_param(desc, "bloomFalloff", "Source Limiter", "Apply Source Limiter Level", page,
                                       defaults.falloff, 1);
    auto* details = define_range_param(desc, "bloomDetails", "Details", "Apply Details Filter", page,
                                       defaults.edges_mask.details_radius, 1);
    auto* diffusion = define_range_param(desc, "bloomDiffusionDepth", "Diffusion", "Apply Diffusion Depth", page,
                                         defaults.bloom.diffusion_amount, 1);
    auto* amplify = define_range_param(desc, "bloomAmplifyBrightness", "Amplify", "Apply Amplify Emitter Brightness",
                                       page, defaults.bloom.brightness_amplify, 1);
    auto* lights = define_range_param(desc, "bloomLightsMaskLevel", "Save Lights", "Apply Save Lights Level", page,
                                      defaults.lights_mask_level, 1);
    auto* saturation = define_range_param(desc, "bloomSaturation", "Saturation", "Apply Bloom Saturation Level", page,
                                          defaults.saturation, 1);
    auto* impact = define_range_param(desc, "bloomImpact", "Impact", "Apply Bloom Impact", page, defaults.impact, 1);
    define_bool_param(desc, "bloomMaskMode", "Mask Mode", page, defaults.mask_view.mode);
    define_bool_param(desc, enabled_name, "Enabled", page, enable_default(feature::bloom, defaults.enabled));
    // What show_preset sets as the instance's defaults.
    describe_preset_selector<states::BloomProfileList>(*selector, [&](const states::Bloom& preset) {
        // Same eight sliders and fields as show_preset, amplify included; keep the two lists in
        // step.
        amplify->setDefault(preset.bloom.brightness_amplify.value);
        diffusion->setDefault(preset.bloom.diffusion_amount.value);
        threshold_param->setDefault(preset.bloom.thresholds.upper_value);
        falloff->setDefault(preset.falloff.value);
        details->setDefault(preset.edges_mask.details_radius.value);
        impact->setDefault(preset.impact.value);
        lights->setDefault(preset.lights_mask_level.value);
        saturation->setDefault(preset.saturation.value);
    });
}

// Switches off both the panel's switch and the returned record, so the result is off without
// waiting for update_state to read the switch.
State BloomContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.bloom_options.enabled = false;
    return state;
}

State BloomContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // The record is updated here only when mask mode exists; a missing enabled switch counts as
    // off.
    if (mask_mode_ && name == enabled_name) {
        const bool enabled = enabled_ && bool_value_at(*enabled_, args.time);
        state.bloom_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    // Evaluated before the reason check, so moved() is called for every selector change whatever
    // its reason; only a user edit then acts on the result.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    if (args.reason != OFX::eChangeUserEdit) return state;
    enable_preset_driven(selector_, preset_driven_);
    if (!chosen) return state;
    const auto preset = find_preset<states::BloomProfileList>(preset_choice(selector_), selector_where, nullptr);
    // With no preset found for the choice, the sliders keep their values.
    if (!preset) return state;
    // Keys are cleared first so the preset's values stand alone instead of mixing with old
    // animation; amplify is not in the list and keeps its keys.
    for (OFX::ValueParam* param : preset_driven_) delete_keys(*param);
    show_preset(preset->profile, false);
    return state;
}

State BloomContext::update_state(State state, double time) {
    states::Bloom& record = state.bloom_options;
    const std::string choice = preset_choice(selector_);
    // Example: with Custom chosen and details at 3.5 at this time, details_radius.value becomes
    // 3.5; a missing slider leaves the incoming field as it was.
    if (is_custom_preset(choice)) {
        if (details_) record.edges_mask.details_radius.value = float_value_at(*details_, time);
        if (falloff_) record.falloff.value = float_value_at(*falloff_, time);
        if (threshold_) record.bloom.thresholds.upper_value = float_value_at(*threshold_, time);
        if (amplify_) record.bloom.brightness_amplify.value = float_value_at(*amplify_, time);
        if (diffusion_) record.bloom.diffusion_amount.value = float_value_at(*diffusion_, time);
        if (lights_) record.lights_mask_level.value = float_value_at(*lights_, time);
        if (saturation_) record.saturation.value = float_value_at(*saturation_, time);
        if (impact_) record.impact.value = float_value_at(*impact_, time);
    } else if (const auto preset =
                   find_preset<states::BloomProfileList>(choice, selector_where, "Bloom::update_state")) {
        take_preset(record, preset->profile);
        // Amplify stays live under a preset: the user can tune a preset's bloom without going to Custom.
        if (amplify_) record.bloom.brightness_amplify.value = float_value_at(*amplify_, time);
    }
    // Recomputed on every path; without the switch the effect is off.
    record.enabled = enabled_ && bool_value_at(*enabled_, time);
    if (mask_mode_) record.mask_view.mode = bool_value_at(*mask_mode_, time);
    return state;
}

// The callback calls show_preset with as_default true, so presets handed to it set the sliders'
// defaults, not their values.
void BloomContext::fill_selector() {
    fill_preset_selector<states::BloomProfileList>(*selector_, selector_where,
                                                   [this](const states::Bloom& preset) { show_preset(preset, true); });
}

// Unlike preset_driven_, this includes amplify, so picking a preset resets amplify to the preset's
// value before update_state reads it live.
void BloomContext::show_preset(const states::Bloom& preset, bool as_default) {
    put_value(amplify_, preset.bloom.brightness_amplify.value, as_default);
    put_value(diffusion_, preset.bloom.diffusion_amount.value, as_default);
    put_value(threshold_, preset.bloom.thresholds.upper_value, as_default);
    put_value(falloff_, preset.falloff.value, as_default);
    put_value(details_, preset.edges_mask.details_radius.value, as_default);
    put_value(impact_, preset.impact.value, as_default);
    put_value(lights_, preset.lights_mask_level.value, as_default);
    put_value(saturation_, preset.saturation.value, as_default);
}

} // namespace korvell::ofx
