/*
 * Connects the vignette panel's OpenFX parameters to the State's vignette record. define_params
 * declares them with defaults and ranges taken from the default state, and the constructor fetches
 * whichever of them the owner effect has. update_state copies their values at a given time into
 * the record and skips any parameter that was not found. disable switches the panel off both in
 * its parameter and in the returned State. The centre is turned a quarter turn when the overscan
 * record reports a horizontal film.
 */
#include "ofx/contexts/VignetteContext.h"

#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/ParamAccess.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {

/// The overscan's film orientation "Horizontal".
constexpr std::int32_t horizontal_film = 1;

} // namespace

VignetteContext::VignetteContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // Each fetch yields null without an owner or without the name, so update_state then leaves
    // that record value as it came in.
    enabled_ = fetch_if_present(owner, "vignetteEnabled", &OFX::ParamSet::fetchBooleanParam);
    mask_mode_ = fetch_if_present(owner, "vignetteMaskMode", &OFX::ParamSet::fetchBooleanParam);
    size_ = fetch_if_present(owner, "vignetteGradientSize", &OFX::ParamSet::fetchDoubleParam);
    feather_ = fetch_if_present(owner, "vignetteGradientFeather", &OFX::ParamSet::fetchDoubleParam);
    position_ = fetch_if_present(owner, "vignettePosition", &OFX::ParamSet::fetchDouble2DParam);
    position_interaction_ = fetch_if_present(owner, "vignettePositionInteraction", &OFX::ParamSet::fetchBooleanParam);
    ratio_ = fetch_if_present(owner, "vignetteRatio", &OFX::ParamSet::fetchDoubleParam);
    exposure_ = fetch_if_present(owner, "vignetteExposure", &OFX::ParamSet::fetchDoubleParam);
}

void VignetteContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // Defaults and ranges come from the core's default vignette record; gradient[0] backs the size
    // and gradient[1] the feather.
    const states::Vignette& d = default_state().vignette_options;
    auto* page = desc.definePageParam("vignetteGroup");
    page->setLabels("Vignette", "Vignette", "Vignette");
    page->setHint("Vignette");

    define_double_param(desc, "vignetteExposure", "Exposure", "Apply Vignette Exposure", page, d.exposure.value,
                        d.exposure.min, d.exposure.max, 1, true);
    define_double_param(desc, "vignetteGradientSize", "Size", "Apply Vignette Size", page, d.gradient[0].value,
                        d.gradient[0].min, d.gradient[0].max, 1, true);
    define_double_param(desc, "vignetteGradientFeather", "Feather", "Apply Vignette Feather", page,
                        d.gradient[1].value, d.gradient[1].min, d.gradient[1].max, 1, true);

    // Hidden from the user, yet update_state still copies it into position.in_progress.
    define_switch(desc, "vignettePositionInteraction", "Interaction", "Interaction", *page, d.position.in_progress)
        ->setIsSecret(true);

    define_double_param(desc, "vignetteRatio", "Aspect Ratio", "Apply Vignette Aspect Ratio", page, d.ratio.value,
                        d.ratio.min, d.ratio.max, 1, true);

    auto* position = desc.defineDouble2DParam("vignettePosition");
    position->setLabel("Center");
    position->setHint("Position of Vignette Center");
    position->setDisplayRange(-1, -1, 1, 1);
    position->setRange(-1, -1, 1, 1);
    position->setIncrement(0.01);
    position->setDefault(d.position.coord[0], d.position.coord[1]);
    // The host's own overlay handle is used for the centre only when the host reports having one.
    if (position->getHostHasNativeOverlayHandle()) position->setUseHostNativeOverlayHandle(true);
    page->addChild(*position);

    define_switch(desc, "vignetteMaskMode", "Mask Mode", "Mask Mode", *page, d.mask_view.mode);
    // Not animatable, so one value holds for the whole clip; its default is d.enabled as passed
    // through enable_default for the vignette feature.
    define_switch(desc, "vignetteEnabled", "Enabled", "Enabled", *page, enable_default(feature::vignette, d.enabled))
        ->setAnimates(false);
}

// The parameter is switched off too, when present, so the panel shows what the render now uses;
// args and name are ignored.
State VignetteContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.vignette_options.enabled = false;
    return state;
}

State VignetteContext::update_state(State state, double time) {
    states::Vignette& v = state.vignette_options;
    // A missing parameter reads as off rather than keeping the incoming value.
    v.enabled = enabled_ && bool_param_value(*enabled_);
    v.mask_view.mode = mask_mode_ && bool_param_value(*mask_mode_);
    bool interaction = false;
    if (position_interaction_) position_interaction_->getValueAtTime(time, interaction);
    v.position.in_progress = interaction;
    if (size_) v.gradient[0].value = float_at(*size_, time);
    if (feather_) v.gradient[1].value = float_at(*feather_, time);
    if (exposure_) v.exposure.value = float_at(*exposure_, time);
    if (ratio_) v.ratio.value = float_at(*ratio_, time);
    if (position_) {
        double x = 0, y = 0;
        position_->getValueAtTime(time, x, y);
        // The overscan panel runs before this one, so the State holds this frame's orientation.
        const states::Overscan& overscan = state.overscan;
        // Example: with overscan present, on and horizontal, a centre of (0.3, -0.5) is stored as
        // (-0.5, -0.3); otherwise it stays (0.3, -0.5).
        const bool turned = overscan.include && overscan.enabled && overscan.film_orientation == horizontal_film;
        v.position.coord = turned ? std::array{static_cast<float>(y), static_cast<float>(-x)}
                                  : std::array{static_cast<float>(x), static_cast<float>(y)};
    }
    return state;
}

} // namespace korvell::ofx
