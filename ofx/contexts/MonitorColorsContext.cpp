/*
 * Holds the two monitor switches, false colours and clipping indication, and keeps them exclusive
 * on user edits. Editing either switch turns the other off, disable turns both off, and
 * update_state copies their current values into the output record.
 */
#include "ofx/contexts/MonitorColorsContext.h"

#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {
constexpr const char* false_colors_name = "falseColorEnabled";
constexpr const char* clipping_colors_name = "clippingColorsEnabled";

/// Switches `param` off when it is on; a switch the host lacks stays as it is.
void switch_off(OFX::BooleanParam* param) {
    if (param && bool_param_value(*param)) param->setValue(false);
}
} // namespace

MonitorColorsContext::MonitorColorsContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // Without an owner, both switches stay null and every method skips them.
    if (!owner) return;
    false_colors_ = fetch_bool_param(*owner, false_colors_name);
    clipping_colors_ = fetch_bool_param(*owner, clipping_colors_name);
}

void MonitorColorsContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    auto* page = define_panel_page(desc, "falseColorGroup", "Monitor");
    page->setHint("Monitor Group");
    // Neither switch takes a bit of feature word 2: both start off in every build.
    define_bool_param(desc, false_colors_name, "False Color IRE, 16 zones", page, false)
        ->setLabels("False Color IRE, 16 zones", "Check False Colors", "Check False Colors");
    define_bool_param(desc, clipping_colors_name, "Clipping Indication", page, false);
}

// The record flags are cleared even when a switch is absent.
State MonitorColorsContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (clipping_colors_) clipping_colors_->setValue(false);
    if (false_colors_) false_colors_->setValue(false);
    state.output.false_colors.enabled = false;
    state.output.clipping_colors.enabled = false;
    return state;
}

State MonitorColorsContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                          const std::string& name) {
    // Host-driven or programmatic changes do not switch the other one off.
    if (args.reason != OFX::eChangeUserEdit) return state;
    // Any user edit of false colours, whether on or off, turns clipping indication off if it is
    // on; the next line does the same the other way round.
    if (false_colors_ && name == false_colors_name) switch_off(clipping_colors_);
    if (clipping_colors_ && name == clipping_colors_name) switch_off(false_colors_);
    return state;
}

// The time is not used: each switch's current value goes into the record, and an absent switch
// leaves its flag as it came in.
State MonitorColorsContext::update_state(State state, double) {
    if (false_colors_) state.output.false_colors.enabled = bool_param_value(*false_colors_);
    if (clipping_colors_) state.output.clipping_colors.enabled = bool_param_value(*clipping_colors_);
    return state;
}

} // namespace korvell::ofx
