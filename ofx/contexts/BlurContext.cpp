/*
 * Builds the per-channel blur panel and turns it into the blur record of State. define_params
 * describes three radius sliders and the gang, enabled and legacy switches; the constructor
 * fetches whichever of them the owner has. With gang on, changed_param copies a radius the user
 * moved onto the other two, and update_state copies the switches and the radii at a given time
 * into state.blur.
 */
#include "ofx/contexts/BlurContext.h"

#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {
/// The blur switch is on by default only for a feature word 2 of exactly this value.
constexpr std::int32_t blur_only_word2 = 0x40000000;
} // namespace

BlurContext::BlurContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    // A parameter the owner lacks leaves its pointer null.
    if (owner->paramExists("blurEnabled")) enabled_ = owner->fetchBooleanParam("blurEnabled");
    if (owner->paramExists("blurLegacy")) legacy_ = owner->fetchBooleanParam("blurLegacy");
    if (owner->paramExists("blurGang")) gang_ = owner->fetchBooleanParam("blurGang");
    if (owner->paramExists("blurRRadius")) red_ = owner->fetchDoubleParam("blurRRadius");
    if (owner->paramExists("blurGRadius")) green_ = owner->fetchDoubleParam("blurGRadius");
    if (owner->paramExists("blurBRadius")) blue_ = owner->fetchDoubleParam("blurBRadius");
}

void BlurContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const auto& blur = default_state().blur;
    auto* page = desc.definePageParam("blurGroup");
    page->setLabels("Blur", "Blur", "Blur");
    page->setHint("Blur");

    define_double_param(desc, "blurRRadius", "Red Radius", "Apply Blur Red Channel", page, blur.red_radius.value,
                        blur.red_radius.min, blur.red_radius.max, 1, true);
    define_double_param(desc, "blurGRadius", "Green Radius", "Apply Blur Green Channel", page,
                        blur.green_radius.value, blur.green_radius.min, blur.green_radius.max, 1, true);
    define_double_param(desc, "blurBRadius", "Blue Radius", "Apply Blur Blue Channel", page, blur.blue_radius.value,
                        blur.blue_radius.min, blur.blue_radius.max, 1, true);
    define_bool_param(desc, "blurGang", "Gang", page, blur.gang);
    // A feature word 2 equal to blur_only_word2 turns Enabled on even when blur.enabled is false;
    // any other word keeps blur.enabled.
    define_bool_param(desc, "blurEnabled", "Enabled", page, feature_word2() == blur_only_word2 || blur.enabled);
    define_bool_param(desc, "blurLegacy", "Legacy", page, blur.legacy);
}

State BlurContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Only the user's own moves drag the other radii: the values set here come back as
    // plug-in edits and must not drag again.
    if (args.reason != OFX::eChangeUserEdit || !gang_ || !red_ || !green_ || !blue_) return state;
    if (!bool_param_value(*gang_)) return state;
    // Radii are read at the change's time so the comparison sees the value just edited.
    double r = 0, g = 0, b = 0;
    red_->getValueAtTime(args.time, r);
    green_->getValueAtTime(args.time, g);
    blue_->getValueAtTime(args.time, b);
    // Example: gang on, red moved to 4 while green and blue are 2, so both become 4. Equal radii
    // need no drag.
    if (r == g && g == b) return state;
    // Turning gang on, or editing any other parameter, matches no name here, so unequal radii stay
    // unequal until one radius is moved.
    if (name == "blurRRadius") {
        green_->setValue(r);
        blue_->setValue(r);
    } else if (name == "blurGRadius") {
        red_->setValue(g);
        blue_->setValue(g);
    } else if (name == "blurBRadius") {
        red_->setValue(b);
        green_->setValue(b);
    }
    return state;
}

State BlurContext::update_state(State state, double time) {
    auto& blur = state.blur;
    // The switches are read without the time: animating them has no effect per frame.
    if (gang_) blur.gang = bool_param_value(*gang_);
    if (enabled_) blur.enabled = bool_param_value(*enabled_);
    if (legacy_) blur.legacy = bool_param_value(*legacy_);
    // Unlike the switches, the radii are read at time and so can animate.
    read_double_param(red_, time, blur.red_radius.value);
    read_double_param(green_, time, blur.green_radius.value);
    read_double_param(blue_, time, blur.blue_radius.value);
    return state;
}

} // namespace korvell::ofx
