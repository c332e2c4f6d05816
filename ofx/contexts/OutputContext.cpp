/*
 * Defines and reads the output panel's one slider, "outputImpact", which drives the output
 * record's opacity. The constructor fetches the slider once from the owner's parameter set, and
 * update_state reads it at each frame's time into the State.
 */
#include "ofx/contexts/OutputContext.h"

#include "ofx/contexts/PanelParams.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

OutputContext::OutputContext(std::int32_t feature_word1, std::int32_t feature_word2,
                             std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // Null without an owner, or when the owner's parameter set lacks the slider; update_state
    // checks for this case.
    if (owner) impact_ = fetch_double_param(*owner, "outputImpact");
}

void OutputContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    auto* page = define_panel_page(desc, "outputGroup", "Output");
    page->setHint("Output Group");
    // The slider's default and bounds come from the default State's opacity range, so a new
    // instance starts at the preset opacity.
    define_range_param(desc, "outputImpact", "Total Impact", "Apply global film impact correction", page,
                       default_state().output.opacity, 1);
}

State OutputContext::update_state(State state, double time) {
    states::MappedRange& opacity = state.output.opacity;
    // Without the slider the look applies in full.
    opacity.value = impact_ ? float_value_at(*impact_, time) : opacity.max;
    return state;
}

} // namespace korvell::ofx
