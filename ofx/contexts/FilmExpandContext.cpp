/*
 * Ties the expand record to an effect instance's parameters. define_params declares black point,
 * white point, colour mode and the enable switch with defaults and bounds taken from
 * default_state().expand. The constructor fetches the same names from the owner, leaving a member
 * null where the owner lacks it. update_state reads those parameters at a time into a State copy,
 * and disable switches expand off. The names used here and in the constructor must stay identical,
 * or the fetched pointer stays null.
 */
#include "ofx/contexts/FilmExpandContext.h"

#include "core/ChoiceLists.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {
constexpr std::uint32_t expand_bit = 0x10;
}

FilmExpandContext::FilmExpandContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // With no owner, all four parameter pointers stay null.
    if (!owner) return;
    // Checking paramExists before each fetch leaves a member null, rather than fetching a name the
    // owner's set does not hold.
    if (owner->paramExists("expandEnabled")) enabled_ = owner->fetchBooleanParam("expandEnabled");
    if (owner->paramExists("blackPoint")) black_point_ = owner->fetchDoubleParam("blackPoint");
    if (owner->paramExists("whitePoint")) white_point_ = owner->fetchDoubleParam("whitePoint");
    if (owner->paramExists("colorMode")) color_mode_ = owner->fetchChoiceParam("colorMode");
}

void FilmExpandContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const auto& expand = default_state().expand;
    auto* page = desc.definePageParam("blurGroup");
    page->setLabels("Expand", "Expand", "Expand");
    page->setHint("Expand");

    define_double_param(desc, "blackPoint", "Black Point", "Apply black point correction", page, expand.blacks.value,
                        expand.blacks.min, expand.blacks.max, 1, true);
    define_double_param(desc, "whitePoint", "White Point", "Apply white point correction", page, expand.whites.value,
                        expand.whites.min, expand.whites.max, 1, true);
    auto* mode = define_choice_param(desc, "colorMode", "Color Mode", "Choose Expanding Color Mode", page);
    mode->setAnimates(false);
    // An option's index is its position in this loop; update_state looks that index up in
    // expand_color_mode_values.
    for (const std::string_view name : expand_color_mode_names) mode->appendOption(std::string(name), std::string(name));
    // Whether the switch starts on is decided by enable_default from expand_bit and the record's
    // own default.
    define_bool_param(desc, "expandEnabled", "Enabled", page, enable_default(expand_bit, expand.enabled));
}

// Both the parameter and the returned State are switched off, so the State is off at once without
// waiting for a later update_state.
State FilmExpandContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.expand.enabled = false;
    return state;
}

State FilmExpandContext::update_state(State state, double time) {
    auto& expand = state.expand;
    read_double_param(black_point_, time, expand.blacks.value);
    read_double_param(white_point_, time, expand.whites.value);
    if (enabled_) enabled_->getValueAtTime(time, expand.enabled);
    // The index starts at 0, so without a colour-mode parameter the lookup below yields the first
    // mode.
    int option = 0;
    if (color_mode_) color_mode_->getValueAtTime(time, option);
    // A project or host may hand an index the list does not have: it counts as the first mode.
    expand.value.mode = choice_value(expand_color_mode_values, option).value_or(expand_color_mode_values[0]);
    // Impact is set to 1 on every read; the panel declares no control for it.
    expand.value.impact = 1.0f;
    return state;
}

} // namespace korvell::ofx
