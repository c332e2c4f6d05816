/*
 * Holds the film-breath, gate-weave and damage curves of one plug-in instance. Each apply_to_state
 * call, under the set's lock, re-parameterises the curves from the state's settings. It then
 * writes their next values into print exposure and contrast, the colour head, the weave transform
 * and each damage type's amount factor. Breath and weave curves are symmetric around 0, with the
 * range that interpolate_range gives. Damage curves run from -0.5 to 1.3 before being clamped, and
 * each curve advances only on the branches that read it.
 */
#include "framework/time/RandomTimeCurveSet.h"

#include "core/states/Ranges.h"

#include <algorithm>
#include <cmath>

namespace korvell {

namespace {

/// Film breath and gate weave start every cycle at no change; damage amounts at full amount.
constexpr float breath_anchor = 0.0f;
constexpr float damage_anchor = 1.0f;
constexpr float damage_min = -0.5f;
constexpr float damage_max = 1.3f;

float next(const std::unique_ptr<RandomTimeCurve>& curve) { return curve->next_value(); }

/// Makes the curve on first use, else re-parameterises it (a new cycle only when a value changed).
void prepare(std::unique_ptr<RandomTimeCurve>& curve, float v, int period, int length) {
    // Goes through update_range_steps, so breath and weave curves never use random step. Their
    // keys reset only when the bounds, period or length differ from the last call.
    if (curve)
        curve->update_range_steps(-v, v, period, length);
    else
        curve = std::make_unique<RandomTimeCurve>(-v, v, breath_anchor, period, length, false);
}

} // namespace

RandomTimeCurveSet::RandomTimeCurveSet() = default;

void RandomTimeCurveSet::apply_to_state(State& state) {
    const std::lock_guard lock(mutex);
    const auto& breath_record = state.film_breath;
    const auto& weave_record = state.gate_weave;
    auto& damage_record = state.film_damage;

    const float exposure_range = interpolate_range(breath_record.exposure.impact, false);
    const float contrast_range = interpolate_range(breath_record.contrast.impact, false);
    const float color_range = interpolate_range(breath_record.color.impact, false);
    const float translate_x_range = interpolate_range(weave_record.translate_curve_x.impact, false);
    const float translate_y_range = interpolate_range(weave_record.translate_curve_y.impact, false);
    const float rotate_range = interpolate_range(weave_record.rotate.impact, false);

    prepare(exposure_curve, exposure_range, breath_record.period, breath_record.length);
    // The number of damage curves is fixed here, once. If the number of damage types changes
    // later, the existing curves are reused in turn. period_jitter becomes each damage curve's
    // random step.
    if (damage_curves.empty()) {
        const std::size_t count = std::max<std::size_t>(damage_record.damage_type_count(), 1);
        for (std::size_t i = 0; i < count; ++i)
            damage_curves.push_back(std::make_unique<RandomTimeCurve>(damage_min, damage_max, damage_anchor,
                                                                      damage_record.period, damage_record.length,
                                                                      damage_record.period_jitter));
    } else {
        for (auto& curve : damage_curves)
            curve->update(damage_min, damage_max, damage_record.period, damage_record.length,
                          damage_record.period_jitter);
    }
    prepare(contrast_curve, contrast_range, breath_record.period, breath_record.length);
    prepare(yellow_curve, color_range, breath_record.period, breath_record.length);
    prepare(magenta_curve, color_range, breath_record.period, breath_record.length);
    prepare(cyan_curve, color_range, breath_record.period, breath_record.length);
    prepare(translate_x_curve, translate_x_range, weave_record.period, weave_record.length);
    prepare(translate_y_curve, translate_y_range, weave_record.period, weave_record.length);
    prepare(rotate_curve, rotate_range, weave_record.period, weave_record.length);

    const float breath = breath_record.enabled ? interpolate_range(breath_record.impact, false) : 0.0f;
    const float opacity = interpolate_range(state.output.opacity, false);
    const float weave = weave_record.enabled ? interpolate_range(weave_record.impact, false) * opacity : 0.0f;
    const float damage = damage_record.enabled ? opacity : 0.0f;

    auto& print = state.print_options;
    // With the print enabled, breath is added to the panel's values; with only breath on, it
    // replaces them; with neither, both fall back to the defaults. In the first case, a disabled
    // breath still advances the curves but scales their values by 0.
    if (print.enabled) {
        print.exposure += next(exposure_curve) * breath;
        print.tonal_contrast.value += next(contrast_curve) * breath;
    } else if (breath_record.enabled) {
        print.exposure = next(exposure_curve) * breath;
        print.tonal_contrast.value = next(contrast_curve) * breath;
    } else {
        print.exposure = defaults.print_options.exposure;
        print.tonal_contrast.value = defaults.print_options.tonal_contrast.value;
    }

    auto& head = print.color_head;
    if (head.enabled) {
        head.yellow.value += next(yellow_curve) * breath;
        head.magenta.value += next(magenta_curve) * breath;
        head.cyan.value += next(cyan_curve) * breath;
    } else if (breath_record.enabled) {
        head.yellow.value = next(yellow_curve) * breath;
        head.magenta.value = next(magenta_curve) * breath;
        head.cyan.value = next(cyan_curve) * breath;
    } else {
        head = defaults.print_options.color_head;
    }

    auto& weave_out = state.gate_weave;
    // The weave curves advance on every call. weave is 0 when weave is disabled, and otherwise it
    // is scaled by the output opacity.
    weave_out.translate_x = next(translate_x_curve) * weave;
    weave_out.translate_y = next(translate_y_curve) * weave;
    weave_out.angle = next(rotate_curve) * weave;

    // Zoom in just far enough that the largest translation or rotation shows no border.
    const float x = translate_x_curve->get_max();
    const float y = translate_y_curve->get_max();
    const float r = rotate_curve->get_max();
    // get_max returns the v given to prepare. Example: x = 0.04, y = 0.01 and r = 0 give m =
    // sqrt(0.04) = 0.2, and with weave 1 the scale is 1 / 1.2 ≈ 0.833.
    const float m = std::max(std::sqrt(std::max(std::fabs(x), std::fabs(y))), std::fabs(std::tan(std::fabs(r))));
    weave_out.scale = weave_out.auto_zoom && weave_out.enabled ? 1.0f / (weave * m + 1.0f) : 1.0f;
    if (!weave_out.enabled) {
        weave_out.translate_x = 0.0f;
        weave_out.translate_y = 0.0f;
        weave_out.angle = 0.0f;
    }

    if (damage_record.enabled && !damage_record.freeze) {
        const auto types = damage_record.get_damage_types();
        std::size_t i = 0;
        for (const auto& type : types) {
            states::PatchState copy = type;
            // i wraps at the number of curves, so when types outnumber curves each curve serves
            // several types and advances once per type. damage_curves is never empty here, so the
            // modulo is defined.
            const std::size_t k = i % damage_curves.size();
            float factor = 1.0f;
            if (damage_record.amount_jitter) {
                // Example: a curve value of 1.3 at opacity 0.5 gives 0.65, and any negative value
                // clamps to 0.01. With period below 2 the factor is 1, as it is when amount jitter
                // is off.
                const float c = damage_record.period >= 2 ? next(damage_curves[k]) * damage : 1.0f;
                factor = std::clamp(c, 0.01f, 1.0f);
            }
            copy.amount_factor = factor;
            damage_record.set_patch_state(copy);
            i = (i + 1) % damage_curves.size();
        }
    }
}

} // namespace korvell
