#pragma once

// The chains the film benchmarks run: this build's default look, every effect off, and a heavy
// chain with grain, halation, bloom and vignette on top; frames of a fixed seed's random curves.

#include "framework/processor/FeatureState.h"
#include "framework/time/RandomTimeCurveSet.h"
#include "framework/time/TimeCurveEngine.h"

namespace korvell::bench {

enum chain : int { default_chain = 0, all_off = 1, heavy = 2 };

/// The chain's settings before the random curves move them.
inline State chain_settings(int which) {
    State settings = processor::build_state();
    if (which == heavy) {
        settings.grain_options.include = settings.halation_options.include = settings.bloom_options.include = true;
        settings.grain_options.enabled = settings.halation_options.enabled = settings.bloom_options.enabled = true;
        settings.vignette_options.enabled = true;
    }
    return settings;
}

/// A frame's State: the settings moved by the curves, every effect switched off for all_off.
inline State chain_frame(int which, const State& settings, RandomTimeCurveSet& curves) {
    State frame = settings;
    curves.apply_to_state(frame);
    if (which == all_off) {
        for (bool* on : {&frame.print_options.enabled, &frame.print_options.color_head.enabled, &frame.film_breath.enabled,
                         &frame.gate_weave.enabled, &frame.film_damage.enabled, &frame.overscan.enabled,
                         &frame.vignette_options.enabled, &frame.grain_options.enabled, &frame.expand.enabled,
                         &frame.film.enabled})
            *on = false;
    }
    return frame;
}

/// The State of one frame of each chain: the second frame of seed 1 (the curves step once when
/// an instance is made, and once per frame).
inline State chain_state(int which) {
    const State settings = chain_settings(which);
    seed_time_curve_engine(1);
    RandomTimeCurveSet curves;
    State first = settings;
    curves.apply_to_state(first);
    return chain_frame(which, settings, curves);
}

} // namespace korvell::bench
