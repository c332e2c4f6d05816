/*
 * Builds and runs the halation panel. define_params declares the sliders, the mask and enable
 * switches and the profile selector, whose presets set the descriptor's defaults. The constructor
 * fetches the instance's parameters, collects every fetched slider but amplify into
 * preset_driven_, fills the selector and notes its choice in seen_choice_. changed_param keeps the
 * source limiter and background gain ordered, ties the mask switch to the enable switch, and
 * copies a newly chosen preset into the sliders. update_state then writes either the slider values
 * or the chosen preset into the halation record.
 */
#include "ofx/contexts/HalationContext.h"

#include "core/presets/ProfileRepositories.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/PresetSelector.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {
// These names are used both when declaring the parameters and in changed_param's name comparisons,
// so both uses stay in step.
constexpr const char* selector_name = "halationProfileSelector";
constexpr const char* enabled_name = "halationEnabled";
constexpr const char* low_name = "halationExposureThresholdLow";
constexpr const char* high_name = "halationExposureThresholdHigh";
} // namespace

HalationContext::HalationContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* owner,
                                 bool hide_blue_compensation)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner),
      hide_blue_compensation_(hide_blue_compensation) {
    if (!owner) return;
    // Adds each fetched, non-null slider to preset_driven_ and returns it unchanged, so fetching
    // and collecting happen in one assignment; power_ is fetched without it and so stays out of
    // the list.
    const auto driven = [this](OFX::DoubleParam* param) {
        if (param) preset_driven_.push_back(param);
        return param;
    };
    low_ = driven(fetch_double_param(*owner, low_name));
    high_ = driven(fetch_double_param(*owner, high_name));
    local_diffusion_ = driven(fetch_double_param(*owner, "halationDiffusion"));
    power_ = fetch_double_param(*owner, "halationPower");
    hue_ = driven(fetch_double_param(*owner, "halationHue"));
    smoothness_ = driven(fetch_double_param(*owner, "halationEdgeBlending"));
    global_diffusion_ = driven(fetch_double_param(*owner, "halationSaveLights"));
    opacity_ = driven(fetch_double_param(*owner, "halationOpacity"));
    // While the blue compensation is hidden, blue_compensation_ stays null and is neither
    // collected in preset_driven_ nor read in update_state.
    if (!hide_blue_compensation_) blue_compensation_ = driven(fetch_double_param(*owner, "halationDefringe"));
    mask_mode_ = fetch_bool_param(*owner, "halationMaskMode");
    enabled_ = fetch_bool_param(*owner, enabled_name);
    selector_ = fetch_str_choice_param(*owner, selector_name);
    // The selector is filled with show_preset(preset, true) as its callback, so a preset writes
    // slider defaults here, not values.
    if (selector_) fill_selector();
    // Records the selector's current choice, so a later changed_param can tell a real move to
    // another preset from a repeat of this one.
    if (selector_) seen_choice_.note(preset_choice(selector_));
    // The mask view switch can be used only while the halation enable switch is on.
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(bool_param_value(*enabled_));
    enable_preset_driven(selector_, preset_driven_);
}

void HalationContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // The ranges and starting values come from the default state's halation record; the presets
    // then override the slider defaults below.
    const states::Halation& defaults = default_state().halation_options;
    auto* page = define_panel_page(desc, "halationGroup", "Halation");
    page->setLabels("Halation", "Halation", "Processing Halation From Red Wave Components");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Halation Profile", page);
    auto* low = define_range_param(desc, low_name, "Source Limiter", "Set Source Brightness Limiter", page,
                                   defaults.exposure.low, 1);
    auto* high = define_range_param(desc, high_name, "Background Gain", "Set Background Gain Level", page,
                                    defaults.exposure.high, 1);
    auto* smoothness = define_range_param(desc, "halationEdgeBlending", "Smoothness", "Set Halation Smoothness", page,
                                          defaults.smoothness, 1);
    auto* local_diffusion = define_range_param(desc, "halationDiffusion", "Local Diffusion",
                                               "Apply Local Halation Diffusion", page, defaults.local_diffusion, 1);
    auto* global_diffusion =
        define_range_param(desc, "halationSaveLights", "Global Diffusion", "Apply Global Halation and Scattering", page,
                           defaults.global_diffusion, 1);
    auto* power = define_range_param(desc, "halationPower", "Amplify", "Apply Halation Amplify", page, defaults.power, 1);
    auto* hue = define_range_param(desc, "halationHue", "Hue", "Apply Halation Hue", page, defaults.hue, 1);
    const states::MappedRange& blue = defaults.blue_compensation;
    // The blue compensation is declared with its own value and limits; when hidden, its default is
    // 0.0 and the parameter is made secret.
    auto* defringe = define_double_param(desc, "halationDefringe", "Blue Comp.",
                                         "Set Blue Compensation under Halation", page,
                                         hide_blue_compensation_ ? 0.0 : blue.value, blue.min, blue.max, 1, true);
    if (hide_blue_compensation_) defringe->setIsSecret(true);
    auto* opacity =
        define_range_param(desc, "halationOpacity", "Impact", "Apply Halation Impact", page, defaults.opacity, 1);
    define_bool_param(desc, "halationMaskMode", "Mask Mode", page, defaults.mask_view.mode);
    define_bool_param(desc, enabled_name, "Enabled", page, enable_default(feature::halation, defaults.enabled));
    // What show_preset sets as the instance's defaults; the hidden blue compensation keeps 0.
    describe_preset_selector<states::HalationProfileList>(*selector, [&](const states::Halation& preset) {
        high->setDefault(preset.exposure.high.value);
        low->setDefault(preset.exposure.low.value);
        local_diffusion->setDefault(preset.local_diffusion.value);
        power->setDefault(preset.power.value);
        hue->setDefault(preset.hue.value);
        opacity->setDefault(preset.opacity.value);
        global_diffusion->setDefault(preset.global_diffusion.value);
        if (!hide_blue_compensation_) defringe->setDefault(preset.blue_compensation.value);
        smoothness->setDefault(preset.smoothness.value);
    });
}

// Turns the enable switch off, if fetched, and clears the record's flag even when the switch is
// absent.
State HalationContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.halation_options.enabled = false;
    return state;
}

State HalationContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // This runs for every reason of change. Example: with low 0.8 and high 0.5, editing low raises
    // high to 0.8, while editing high lowers low to 0.5; a change to any other parameter leaves
    // both as they are.
    if (low_ && high_) {
        double low = 0, high = 0;
        low_->getValueAtTime(args.time, low);
        high_->getValueAtTime(args.time, high);
        if (low > high) {
            if (name == low_name) high_->setValue(low);
            else if (name == high_name) low_->setValue(high);
        }
    }
    // Only a change of the enable switch updates the record here; an absent switch counts as off.
    if (mask_mode_ && name == enabled_name) {
        const bool enabled = enabled_ && bool_value_at(*enabled_, args.time);
        state.halation_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    // Evaluated before the reason check, so seen_choice_ is consulted on every selector change,
    // not only on user edits.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    if (args.reason != OFX::eChangeUserEdit || !selector_) return state;
    enable_preset_driven(selector_, preset_driven_);
    // Only an actual move to another choice goes on to copy a preset in.
    if (!chosen) return state;
    const auto preset =
        find_preset<states::HalationProfileList>(preset_choice(selector_), "Halation::changed_param", nullptr);
    if (!preset) return state;
    // Keys are deleted on each preset-driven slider before show_preset writes the preset as
    // values, not as defaults.
    for (OFX::ValueParam* param : preset_driven_) delete_keys(*param);
    show_preset(preset->profile, false);
    return state;
}

// Which preset is chosen decides the source of the values: the sliders for the custom choice, the
// preset record otherwise.
State HalationContext::update_state(State state, double time) {
    states::Halation& record = state.halation_options;
    const std::string choice = preset_choice(selector_);
    // Sliders that were not fetched leave their record field as it came in.
    if (is_custom_preset(choice)) {
        if (low_) record.exposure.low.value = float_value_at(*low_, time);
        if (high_) record.exposure.high.value = float_value_at(*high_, time);
        if (local_diffusion_) record.local_diffusion.value = float_value_at(*local_diffusion_, time);
        if (smoothness_) record.smoothness.value = float_value_at(*smoothness_, time);
        if (power_) record.power.value = float_value_at(*power_, time);
        if (hue_) record.hue.value = float_value_at(*hue_, time);
        if (global_diffusion_) record.global_diffusion.value = float_value_at(*global_diffusion_, time);
        if (blue_compensation_) record.blue_compensation.value = float_value_at(*blue_compensation_, time);
        if (opacity_) record.opacity.value = float_value_at(*opacity_, time);
    } else if (const auto preset = find_preset<states::HalationProfileList>(choice, "Halation::update_state",
                                                                            "Halation::update_state")) {
        take_preset(record, preset->profile);
        // Amplify stays live under a preset: the user can tune a preset's halation without going to Custom.
        if (power_) record.power.value = float_value_at(*power_, time);
    }
    // An absent switch reads as off.
    record.mask_view.mode = mask_mode_ && bool_value_at(*mask_mode_, time);
    record.enabled = enabled_ && bool_value_at(*enabled_, time);
    return state;
}

// The label passed to fill_preset_selector names update_selectors, not this method.
void HalationContext::fill_selector() {
    fill_preset_selector<states::HalationProfileList>(
        *selector_, "Halation::update_selectors", [this](const states::Halation& preset) { show_preset(preset, true); });
}

// Writes the same nine fields as the defaults lambda in define_params; as_default chooses between
// setting the defaults and setting the values.
void HalationContext::show_preset(const states::Halation& preset, bool as_default) {
    put_value(high_, preset.exposure.high.value, as_default);
    put_value(low_, preset.exposure.low.value, as_default);
    put_value(local_diffusion_, preset.local_diffusion.value, as_default);
    put_value(power_, preset.power.value, as_default);
    put_value(hue_, preset.hue.value, as_default);
    put_value(opacity_, preset.opacity.value, as_default);
    put_value(global_diffusion_, preset.global_diffusion.value, as_default);
    put_value(blue_compensation_, preset.blue_compensation.value, as_default);
    put_value(smoothness_, preset.smoothness.value, as_default);
}

} // namespace korvell::ofx
