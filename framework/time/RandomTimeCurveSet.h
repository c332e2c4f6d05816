#pragma once

#include "core/State.h"
#include "framework/time/RandomTimeCurve.h"

#include <memory>
#include <mutex>
#include <vector>

namespace korvell {

/// The random curves of one plug-in instance: film breath (print exposure, tonal contrast and the
/// colour head's yellow, magenta and cyan), gate weave (translation, angle, auto-zoom) and one
/// amount curve per film-damage type. Every `apply_to_state` advances each curve it uses by one
/// step, whatever the host's frame time.
class RandomTimeCurveSet {
public:
    RandomTimeCurveSet();

    /// Writes the frame's breath, weave and damage values into `state`, after the panels have
    /// written their settings. The curves are made on the first call; the number of damage curves
    /// is fixed by it (one per damage type, at least one). Serialised per set.
    void apply_to_state(State& state);

private:
    std::unique_ptr<RandomTimeCurve> exposure_curve;
    std::unique_ptr<RandomTimeCurve> contrast_curve;
    std::unique_ptr<RandomTimeCurve> yellow_curve;
    std::unique_ptr<RandomTimeCurve> magenta_curve;
    std::unique_ptr<RandomTimeCurve> cyan_curve;
    std::unique_ptr<RandomTimeCurve> translate_x_curve;
    std::unique_ptr<RandomTimeCurve> translate_y_curve;
    std::unique_ptr<RandomTimeCurve> rotate_curve;
    std::vector<std::unique_ptr<RandomTimeCurve>> damage_curves;
    /// Never changed: what a switched-off breath target falls back to.
    const State defaults{};
    std::mutex mutex;
};

} // namespace korvell
