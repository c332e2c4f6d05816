// One frame's curve update with film breath, gate weave and film damage all on (every curve
// advances), against the State copy the instance makes for every frame anyway.
#include "framework/time/RandomTimeCurveSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

namespace {

using korvell::RandomTimeCurveSet;
using korvell::State;

State animated_state() {
    State state;
    state.film_breath.enabled = true;
    state.gate_weave.enabled = true;
    state.film_damage.enabled = true;
    state.film_damage.period = 4;
    state.print_options.color_head.enabled = true;
    return state;
}

void BM_CopyState(benchmark::State& bench) {
    const State source = animated_state();
    for (auto _ : bench) {
        State copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyState);

void BM_ApplyToState(benchmark::State& bench) {
    RandomTimeCurveSet set;
    State state = animated_state();
    set.apply_to_state(state);
    if (!(state.gate_weave.scale < 1.0f) || !std::isfinite(state.print_options.exposure))
        throw std::runtime_error("the curve set wrote no weave zoom");
    for (auto _ : bench) {
        set.apply_to_state(state);
        benchmark::DoNotOptimize(state.print_options.exposure);
    }
}
BENCHMARK(BM_ApplyToState);

} // namespace
