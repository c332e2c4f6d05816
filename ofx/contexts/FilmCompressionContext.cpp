/*
 * Declares the film compression page and, for each frame, copies its switch and four sliders into
 * the film compression record. The page is always declared, but its sliders and switch only when
 * feature word 1 has the film compression bit. The constructor fetches only parameters that exist,
 * so a build without them leaves the pointers null and update_state writes an off panel.
 */
#include "ofx/contexts/FilmCompressionContext.h"

#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "platform/User.h"

namespace korvell::ofx {

namespace {

// The same bit as feature::film_compression in feature word 1.
constexpr std::uint32_t compression_bit = 0x40000;
/// The sliders step by the single-precision 0.1, as stored projects expect.
constexpr double slider_step = static_cast<double>(0.1f);

} // namespace

FilmCompressionContext::FilmCompressionContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                               std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    if (owner->paramExists("filmCompressionGroupEnabled"))
        enabled_ = owner->fetchBooleanParam("filmCompressionGroupEnabled");
    if (owner->paramExists("compressionLevel")) level_ = owner->fetchDoubleParam("compressionLevel");
    if (owner->paramExists("compressionWhitePoint")) white_point_ = owner->fetchDoubleParam("compressionWhitePoint");
    if (owner->paramExists("compressionToneRange")) tone_range_ = owner->fetchDoubleParam("compressionToneRange");
    if (owner->paramExists("compressionPreserveSaturation"))
        color_density_ = owner->fetchDoubleParam("compressionPreserveSaturation");
}

void FilmCompressionContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    auto* page = desc.definePageParam("filmCompressionGroup");
    page->setLabels("Film Compression", "Film Compression", "Processing Film Compression");
    page->setHint("Film Compression");
    // Without the bit the page stays empty, with no switch for update_state to find.
    if (!has_feature1(compression_bit)) return;

    const auto& c = default_state().film_compression;
    define_double_param(desc, "compressionLevel", "Impact", "Impact", page, c.impact.value, c.impact.min,
                        c.impact.max, slider_step, true);
    define_double_param(desc, "compressionWhitePoint", "White Point", "White Point", page, c.white_point.value,
                        c.white_point.min, c.white_point.max, slider_step, true);
    define_double_param(desc, "compressionToneRange", "Tonal Range", "Tonal Range", page, c.range.value, c.range.min,
                        c.range.max, slider_step, true);
    define_double_param(desc, "compressionPreserveSaturation", "Color Density", "Color Density", page,
                        c.color_density.value, c.color_density.min, c.color_density.max, slider_step, true);
    define_bool_param(desc, "filmCompressionGroupEnabled", "Enabled", page, c.enabled);
}

State FilmCompressionContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // The returned State is off at once, ahead of the next update_state reading the unchecked
    // switch.
    if (enabled_) enabled_->setValue(false);
    state.film_compression.enabled = false;
    return state;
}

State FilmCompressionContext::update_state(State state, double time) {
    auto& c = state.film_compression;
    // Off first, so a missing switch leaves compression off rather than keeping the incoming
    // value; getValueAtTime overwrites it when the switch exists.
    c.enabled = false;
    if (enabled_) enabled_->getValueAtTime(time, c.enabled);
    read_double_param(level_, time, c.impact.value);
    read_double_param(white_point_, time, c.white_point.value);
    read_double_param(tone_range_, time, c.range.value);
    read_double_param(color_density_, time, c.color_density.value);
    return state;
}

} // namespace korvell::ofx
