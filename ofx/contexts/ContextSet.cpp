/*
 * Creates one panel context for each feature bit set in feature word 1 and hands the contexts out
 * in two fixed orders. Make tests each bit through make_if and leaves the member null when the bit
 * is clear. list returns the eighteen contexts Make creates, nulls included, while describe_order
 * returns only the created ones, in the order their parameters are described; clear resets every
 * member.
 */
#include "ofx/contexts/ContextSet.h"

#include "platform/User.h"

namespace korvell::ofx {

namespace {

// Extra arguments are passed to the constructor after the owner; in Make only halation uses one.
template <class Context, class... Extra>
std::shared_ptr<Context> make_if(FeatureWords words, std::uint32_t mask, const std::shared_ptr<platform::User>& user,
                                 OFX::ImageEffect* owner, Extra... extra) {
    // Both words reach the constructor, but only word 1 decides whether the context exists.
    if (!feature::has(words.word1, mask)) return nullptr;
    return std::make_shared<Context>(words.word1, words.word2, user, owner, extra...);
}

} // namespace

ContextSet ContextSet::Make(FeatureWords words, const std::shared_ptr<platform::User>& user, OFX::ImageEffect* owner) {
    ContextSet set;
    set.input = make_if<InputContext>(words, feature::input, user, owner);
    set.film_profile = make_if<FilmProfileContext>(words, feature::film_profile, user, owner);
    set.film_print = make_if<FilmPrintContext>(words, feature::film_print, user, owner);
    set.film_compression = make_if<FilmCompressionContext>(words, feature::film_compression, user, owner);
    set.film_expand = make_if<FilmExpandContext>(words, feature::film_expand, user, owner);
    set.monitor_colors = make_if<MonitorColorsContext>(words, feature::monitor_colors, user, owner);
    set.grain = make_if<GrainContext>(words, feature::grain, user, owner);
    // The flag is the inverse of the halation_blue_compensation bit: with the bit set, false is
    // passed.
    set.halation = make_if<HalationContext>(words, feature::halation, user, owner,
                                            !feature::has(words.word1, feature::halation_blue_compensation));
    set.bloom = make_if<BloomContext>(words, feature::bloom, user, owner);
    set.vignette = make_if<VignetteContext>(words, feature::vignette, user, owner);
    set.film_breath = make_if<FilmBreathContext>(words, feature::film_breath, user, owner);
    set.gate_weave = make_if<GateWeaveContext>(words, feature::gate_weave, user, owner);
    set.film_damage = make_if<FilmDamageContext>(words, feature::film_damage, user, owner);
    set.overscan = make_if<OverscanContext>(words, feature::overscan, user, owner);
    set.output = make_if<OutputContext>(words, feature::output, user, owner);
    set.lut_export = make_if<ExportContext>(words, feature::lut_export, user, owner);
    set.blur = make_if<BlurContext>(words, feature::blur, user, owner);
    set.color_checker = make_if<ColorCheckerContext>(words, feature::color_checker, user, owner);
    return set;
}

// Nulls stay in place, so callers check each entry; the order differs from describe_order's.
std::vector<std::shared_ptr<EffectContext>> ContextSet::list() const {
    return {input,       film_profile, film_compression, film_expand, film_print,    halation,
            bloom,       grain,        film_breath,      film_damage, gate_weave,    overscan,
            vignette,    blur,         color_checker,    monitor_colors, output,     lut_export};
}

std::vector<std::shared_ptr<EffectContext>> ContextSet::describe_order() const {
    std::vector<std::shared_ptr<EffectContext>> order;
    // Blur and the colour checker come last here, after lut_export; changing this order changes
    // the order in which the panels define their pages and parameters.
    for (const std::shared_ptr<EffectContext>& context :
         std::initializer_list<std::shared_ptr<EffectContext>>{
             input, film_profile, film_compression, film_expand, film_print, grain, halation, bloom, film_damage,
             film_breath, gate_weave, overscan, vignette, monitor_colors, output, lut_export, blur, color_checker})
        if (context) order.push_back(context);
    return order;
}

// Each context is destroyed only once no other shared_ptr holds it; input is released last.
void ContextSet::clear() {
    lut_export.reset();
    output.reset();
    monitor_colors.reset();
    color_checker.reset();
    blur.reset();
    vignette.reset();
    overscan.reset();
    gate_weave.reset();
    film_damage.reset();
    film_breath.reset();
    grain.reset();
    bloom.reset();
    halation.reset();
    film_print.reset();
    film_expand.reset();
    film_compression.reset();
    film_profile.reset();
    input.reset();
}

} // namespace korvell::ofx
