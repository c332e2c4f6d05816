/*
 * Binds the gate-weave panel to the host's parameters and to the bundled gate-weave presets. The
 * constructor fetches the parameters and collects the ones a preset controls into preset_driven_.
 * It then fills the preset selector, which sets their defaults from the presets, and notes the
 * current choice in seen_choice_. changed_param greys or ungreys the driven parameters; when the
 * user moves to a new preset, it clears their keys and copies the preset's values in. update_state
 * reads either the sliders (Custom) or the chosen preset into the State's gate-weave record, with
 * Enabled and Impact always taken from the panel.
 */
#include "ofx/contexts/GateWeaveContext.h"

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
constexpr const char* selector_name = "gateWeaveProfileSelector";
} // namespace

GateWeaveContext::GateWeaveContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    // Each fetch can yield null, as the checks below expect.
    enabled_ = fetch_bool_param(*owner, "gateWeaveEnabled");
    keep_size_ = fetch_bool_param(*owner, "gateWeaveKeepSize");
    period_ = fetch_int_param(*owner, "gateWeavePeriod");
    offset_x_ = fetch_double_param(*owner, "gateWeaveOffset_x");
    offset_y_ = fetch_double_param(*owner, "gateWeaveOffset_y");
    rotate_ = fetch_double_param(*owner, "gateWeaveRotate");
    // Enabled and impact are left out, so they stay editable whichever preset is chosen.
    for (OFX::ValueParam* param :
         std::initializer_list<OFX::ValueParam*>{keep_size_, period_, offset_x_, offset_y_, rotate_})
        if (param) preset_driven_.push_back(param);
    impact_ = fetch_double_param(*owner, "gateWeaveImpact");
    selector_ = fetch_str_choice_param(*owner, selector_name);
    // Filling first lets show_preset set defaults before the choice is noted as the baseline that
    // changed_param compares against.
    if (selector_) fill_selector();
    if (selector_) seen_choice_.note(preset_choice(selector_));
    // Greys or ungreys the driven parameters to match the choice the instance was loaded with.
    enable_preset_driven(selector_, preset_driven_);
}

void GateWeaveContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::GateWeave& defaults = default_state().gate_weave;
    auto* page = define_panel_page(desc, "gateWeave", "Gate Weave");
    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Gate Weave profile", page);
    // Period is a whole number of frames, 1 to 120.
    auto* period = define_int_param(desc, "gateWeavePeriod", "Period", "Gate Weave Duration In Frames", page,
                                    defaults.period, 1, 120, true);
    auto* offset_x = define_range_param(desc, "gateWeaveOffset_x", "Translation X",
                                        "Horizontal translation Gate Weave Impact", page,
                                        defaults.translate_curve_x.impact, 1);
    auto* offset_y = define_range_param(desc, "gateWeaveOffset_y", "Translation Y",
                                        "Vertical translation Gate Weave Impact", page,
                                        defaults.translate_curve_y.impact, 1);
    auto* rotate = define_range_param(desc, "gateWeaveRotate", "Rotation", "Rotation Gate Weave Impact", page,
                                      defaults.rotate.impact, 1);
    auto* impact =
        define_range_param(desc, "gateWeaveImpact", "Impact", "Total Impact Gate Weave", page, defaults.impact, 1);
    auto* keep_size = define_bool_param(desc, "gateWeaveKeepSize", "Auto Zoom", page, defaults.auto_zoom);
    keep_size->setLabels("Auto Zoom", "Zoom and Keep Source Size", "Zoom and Keep Source Size");
    // The Enabled default depends on the gate-weave feature bit as well as the record's default.
    define_bool_param(desc, "gateWeaveEnabled", "Enabled", page,
                        enable_default(feature::gate_weave, defaults.enabled));
    // What show_preset sets as the instance's defaults.
    describe_preset_selector<states::GateWeaveProfileList>(*selector, [&](const states::GateWeave& preset) {
        keep_size->setDefault(preset.auto_zoom);
        period->setDefault(preset.period);
        offset_x->setDefault(preset.translate_curve_x.impact.value);
        offset_y->setDefault(preset.translate_curve_y.impact.value);
        rotate->setDefault(preset.rotate.impact.value);
        impact->setDefault(preset.impact.value);
    });
}

State GateWeaveContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.gate_weave.enabled = false;
    return state;
}

State GateWeaveContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Evaluated before the reason check, so seen_choice_ is consulted on every selector event, not
    // only on user edits.
    const bool chosen = name == selector_name && selector_ && seen_choice_.moved(preset_choice(selector_));
    // Changes the host or plug-in makes, rather than the user, leave the panel as it is.
    if (args.reason != OFX::eChangeUserEdit) return state;
    enable_preset_driven(selector_, preset_driven_);
    if (!chosen) return state;
    const auto preset = find_preset<states::GateWeaveProfileList>(preset_choice(selector_),
                                                                  "GateWeave::changed_param", nullptr);
    // An unknown preset id copies nothing, though the greying above has already been applied.
    if (!preset) return state;
    // Keys go first so the preset's values hold at every time instead of being overridden by
    // existing animation.
    for (OFX::ValueParam* param : preset_driven_) delete_keys(*param);
    show_preset(preset->profile, false);
    return state;
}

State GateWeaveContext::update_state(State state, double time) {
    states::GateWeave& record = state.gate_weave;
    // Saved because assigning a preset's record below would overwrite it.
    const bool include = record.include;
    const std::string choice = preset_choice(selector_);
    // Custom: every slider is read, with period taken at the given time.
    if (is_custom_preset(choice)) {
        record.auto_zoom = keep_size_ && bool_param_value(*keep_size_);
        if (period_) record.period = int_value_at(*period_, time);
        read_double_param(offset_x_, time, record.translate_curve_x.impact.value);
        read_double_param(offset_y_, time, record.translate_curve_y.impact.value);
        read_double_param(rotate_, time, record.rotate.impact.value);
        read_double_param(impact_, time, record.impact.value);
    } else if (const auto preset = find_preset<states::GateWeaveProfileList>(choice, "GateWeave::update_state",
                                                                              "GateWeave::update_state")) {
        // The whole record is replaced by the preset, including enabled and include, which are set
        // again below.
        record = preset->profile;
        // Impact stays live under a preset: the user can scale a preset's weave without going to Custom.
        read_double_param(impact_, time, record.impact.value);
    }
    // False when the Enabled parameter is missing.
    record.enabled = enabled_ && bool_param_value(*enabled_);
    // Presence is the instance's to say: the post chain builds the weave kernel only for it.
    record.include = include;
    return state;
}

void GateWeaveContext::fill_selector() {
    fill_preset_selector<states::GateWeaveProfileList>(
        *selector_, "GateWeave::selector", [this](const states::GateWeave& preset) { show_preset(preset, true); });
}

void GateWeaveContext::show_preset(const states::GateWeave& preset, bool as_default) {
    // With as_default false these become values, as when a user picks a preset.
    put_value(keep_size_, preset.auto_zoom, as_default);
    put_value(period_, preset.period, as_default);
    put_value(offset_x_, preset.translate_curve_x.impact.value, as_default);
    put_value(offset_y_, preset.translate_curve_y.impact.value, as_default);
    put_value(rotate_, preset.rotate.impact.value, as_default);
    put_value(impact_, preset.impact.value, as_default);
}

} // namespace korvell::ofx
