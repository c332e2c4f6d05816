#include "ofx/contexts/OverscanContext.h"

#include "core/ChoiceLists.h"
#include "core/states/FilmGateDefaults.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/gates_cache.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/ParamAccess.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace korvell::ofx {

namespace {

constexpr const char* gate_selector = "overscanGateSelector";
constexpr const char* shape_selector = "overscanGateShapeShapeSelector";
constexpr const char* enable_switch = "overscanEnabled";

/// A choice whose options are the names of `names`, each its own hint, defaulting to `option`.
void define_option_choice(OFX::ImageEffectDescriptor& desc, const std::string& name, const std::string& label,
                          OFX::PageParamDescriptor* page, std::span<const std::string_view> names, int option) {
    auto* param = define_choice_param(desc, name, label, label, page);
    param->setAnimates(false);
    for (const std::string_view text : names) param->appendOption(std::string(text), std::string(text));
    param->setDefault(option);
}

/// The value behind the chosen option; option 0's for an index the list lacks (an old project or
/// a host can hand one).
std::int32_t chosen_value(const OFX::ChoiceParam& param, std::span<const std::int32_t> values) {
    int option = 0;
    param.getValue(option);
    return choice_value(values, option).value_or(values.front());
}

/// Appends every gate of the catalogue, in its order, and makes the default gate the default.
/// Returns the default gate (null when the catalogue lacks it).
template <typename Choice>
std::shared_ptr<const OverscanBundleDefinition> append_gate_options(Choice& choice) {
    const GateRepository& repository = gate_repo_instance();
    const auto default_gate = repo_get_by_hash(repository, default_gate_id_hash());
    for (const std::uint64_t id : repository.get_ids({})) {
        const auto gate = repo_get_by_hash(repository, id);
        if (!gate) continue;
        choice.appendOption(gate->id, gate->name);
        if (gate == default_gate) choice.setDefault(gate->id);
    }
    return default_gate;
}

/// Empties a selector before it is filled. The selectors do not animate, so there are no keys to
/// lose when a host cannot delete them: the instance is still made.
void clear_selector(OFX::StrChoiceParam& param) {
    try {
        param.deleteKeyAll();
    } catch (const OFX::Exception::Suite&) {
    }
    if (param.getNOptions() > 0) param.resetOptions();
}

} // namespace

OverscanContext::OverscanContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    enabled_ = fetch_if_present(owner, enable_switch, &OFX::ParamSet::fetchBooleanParam);
    static_gate_ = fetch_if_present(owner, "overscanGateChangingOn", &OFX::ParamSet::fetchBooleanParam);
    flip_ = fetch_if_present(owner, "overscanFlip", &OFX::ParamSet::fetchBooleanParam);
    perforation_ = fetch_if_present(owner, "overscanPerforationType", &OFX::ParamSet::fetchChoiceParam);
    orientation_ = fetch_if_present(owner, "overscanOrientation", &OFX::ParamSet::fetchChoiceParam);
    scale_ = fetch_if_present(owner, "overscanScale", &OFX::ParamSet::fetchDoubleParam);
    lens_zoom_ = fetch_if_present(owner, "overscanLensZoom", &OFX::ParamSet::fetchDoubleParam);
    offset_x_ = fetch_if_present(owner, "overscanLensOffsetX", &OFX::ParamSet::fetchDoubleParam);
    offset_y_ = fetch_if_present(owner, "overscanLensOffsetY", &OFX::ParamSet::fetchDoubleParam);
    gate_defocus_ = fetch_if_present(owner, "overscanGateDefocus", &OFX::ParamSet::fetchDoubleParam);
    exposure_ = fetch_if_present(owner, "overscanExposure", &OFX::ParamSet::fetchDoubleParam);
    gate_ = fetch_if_present(owner, gate_selector, &OFX::ParamSet::fetchStrChoiceParam);
    if (!gate_) return;
    fill_gate_options();
    seen_gate_.note(current_string(*gate_));
    shape_ = fetch_if_present(owner, shape_selector, &OFX::ParamSet::fetchStrChoiceParam);
    // A saved project keeps its shape.
    if (shape_) fill_shape_options(current_string(*gate_), true);
}

void OverscanContext::fill_gate_options() {
    clear_selector(*gate_);
    const auto default_gate = append_gate_options(*gate_);
    // Asked once every option is there: a host that keeps the choice as an index names the saved
    // gate only then.
    if (default_gate && current_string(*gate_).empty()) gate_->setValue(default_gate->id);
}

void OverscanContext::fill_shape_options(const std::string& gate_id, bool keep_chosen) {
    clear_selector(*shape_);
    const auto gate = gate_repo_instance().get_by_id(gate_id);
    if (!gate || gate->shapes.empty()) return;
    for (const auto& shape : gate->shapes) shape_->appendOption(shape.state.id, shape.state.name);
    const std::string& first = gate->shapes.front().state.id;
    shape_->setDefault(first);
    const std::string chosen = current_string(*shape_);
    const bool offered = std::ranges::any_of(gate->shapes, [&](const auto& shape) { return shape.state.id == chosen; });
    if (!keep_chosen || !offered) shape_->setValue(first);
}

void OverscanContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Overscan& d = default_state().overscan;
    auto* page = desc.definePageParam("overscanName");
    page->setLabels("Overscan", "Overscan", "Overscan");
    page->setHint("Overscan");

    // Both selectors are filled per instance. The gates are declared here as well: a host without
    // string choices keeps an option index, and only the description gives a new instance the
    // default gate there.
    append_gate_options(*define_str_choice_param(desc, gate_selector, "Gate Type", "Choose Film Gate Type", page));
    define_str_choice_param(desc, shape_selector, "Gate Shape", "Choose Film Gate Shape", page);
    define_option_choice(desc, "overscanPerforationType", "Perforation Mode", page, perforation_mode_names,
                         d.perforation_mode);
    define_option_choice(desc, "overscanOrientation", "Film Orientation", page, film_orientation_names,
                         d.film_orientation);
    define_double_param(desc, "overscanExposure", "Exposure", "Scanner Exposure", page, d.exposure, -2, 2, 0.01,
                        true);
    define_double_param(desc, "overscanScale", "Scale", "Film Gate Scale Factor", page, d.scale.value, d.scale.min,
                        d.scale.max, 0.1, true);
    define_double_param(desc, "overscanLensZoom", "Lens Zoom", "Film Overscan Lens Zoom", page, d.lens_zoom.value,
                        d.lens_zoom.min, d.lens_zoom.max, 0.1, true);
    define_double_param(desc, "overscanLensOffsetX", "Offset X", "Film Overscan Offset X", page, d.offset_x.value,
                        d.offset_x.min, d.offset_x.max, 0.1, true);
    define_double_param(desc, "overscanLensOffsetY", "Offset Y", "Film Overscan Offset Y", page, d.offset_y.value,
                        d.offset_y.min, d.offset_y.max, 0.1, true);
    define_double_param(desc, "overscanGateDefocus", "Gate Defocus", "Film Gate Defocus", page,
                        d.gate_defocus.value, d.gate_defocus.min, d.gate_defocus.max, 0.1, true);
    define_switch(desc, "overscanGateChangingOn", "Static Gate", "Static Gate", *page, d.static_gate)
        ->setAnimates(false);
    define_switch(desc, "overscanFlip", "Flip", "Flip", *page, d.flip)->setAnimates(false);
    define_switch(desc, enable_switch, "Enabled", "Enabled", *page, enable_default(feature::overscan, d.enabled))
        ->setAnimates(false);
}

State OverscanContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.overscan.enabled = false;
    return state;
}

State OverscanContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    const bool gate_moved = name == gate_selector && gate_ && seen_gate_.moved(current_string(*gate_));
    if (args.reason != OFX::eChangeUserEdit) return state;
    if (name == gate_selector && gate_) {
        state.overscan.id = current_string(*gate_);
        // A gate announced again where the panel saw it (a saved node) keeps its saved shape.
        if (shape_ && gate_moved) fill_shape_options(state.overscan.id, false);
    } else if (name == shape_selector && shape_) {
        state.overscan.gate_shape_id = current_string(*shape_);
    } else if (name == enable_switch && enabled_) {
        state.overscan.enabled = bool_param_value(*enabled_);
        // Off: the gate pictures are not needed until it is on again.
        if (!state.overscan.enabled) gates_cache_instance().reset();
    }
    return state;
}

State OverscanContext::update_state(State state, double time) {
    states::Overscan& o = state.overscan;
    if (gate_) o.id = current_string(*gate_);
    if (shape_) o.gate_shape_id = current_string(*shape_);
    if (scale_) o.scale.value = float_at(*scale_, time);
    if (lens_zoom_) o.lens_zoom.value = float_at(*lens_zoom_, time);
    if (offset_x_) o.offset_x.value = float_at(*offset_x_, time);
    if (offset_y_) o.offset_y.value = float_at(*offset_y_, time);
    if (gate_defocus_) o.gate_defocus.value = float_at(*gate_defocus_, time);
    if (static_gate_) static_gate_->getValueAtTime(time, o.static_gate);
    if (flip_) flip_->getValueAtTime(time, o.flip);
    if (perforation_) o.perforation_mode = chosen_value(*perforation_, perforation_mode_values);
    if (orientation_) o.film_orientation = chosen_value(*orientation_, film_orientation_values);
    if (exposure_) o.exposure = float_at(*exposure_, time);
    o.enabled = enabled_ && bool_param_value(*enabled_);
    return state;
}

} // namespace korvell::ofx
