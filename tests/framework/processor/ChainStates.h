#pragma once

// States and frames shared by the tests of the film processor and its two chains.

#include "core/GateRandomEngine.h"
#include "core/State.h"
#include "framework/damage/PatchRandom.h"
#include "framework/gate/gates_cache.h"
#include "framework/look/GrainTimer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvell::test {

/// A State whose every tool-present flag is clear: no chain makes a kernel for it.
inline State no_tools_state() {
    State state;
    state.input.include = false;
    state.input.camera.include = false;
    state.input.ca_reduction.include = false;
    state.input.developer.include = false;
    state.film.include = false;
    state.film_compression.include = false;
    state.expand.include = false;
    state.print_options.include = false;
    state.print_options.print_media.include = false;
    state.print_options.color_head.include = false;
    state.grain_options.include = false;
    state.halation_options.include = false;
    state.bloom_options.include = false;
    state.vignette_options.include = false;
    state.film_damage.include = false;
    state.film_breath.include = false;
    state.overscan.include = false;
    state.gate_weave.include = false;
    state.output.include = false;
    state.output.false_colors.include = false;
    state.output.clipping_colors.include = false;
    state.blur.include = false;
    state.color_checker.include = false;
    return state;
}

/// Every effect of `state` switched off (tool-present flags untouched).
inline State all_effects_off(State state) {
    state.input.enabled = false;
    state.input.camera.enabled = false;
    state.input.ca_reduction.enabled = false;
    state.input.developer.enabled = false;
    state.film.enabled = false;
    state.film_compression.enabled = false;
    state.expand.enabled = false;
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    state.grain_options.enabled = false;
    state.halation_options.enabled = false;
    state.bloom_options.enabled = false;
    state.vignette_options.enabled = false;
    state.film_damage.enabled = false;
    state.film_breath.enabled = false;
    state.overscan.enabled = false;
    state.gate_weave.enabled = false;
    state.output.false_colors.enabled = false;
    state.output.clipping_colors.enabled = false;
    return state;
}

/// A w x h RGBA frame of scene values beyond display range: smooth ramps in each channel up to
/// about 16, a few pixels near 0 and one far highlight; alpha 1.
inline std::vector<float> hdr_frame(std::size_t width, std::size_t height) {
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            float* p = &pixels[(y * width + x) * 4];
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            p[0] = 16.0f * u * u;
            p[1] = 4.0f * v + 0.25f * std::sin(20.0f * u);
            p[2] = 0.001f + 2.0f * u * v;
            p[3] = 1.0f;
        }
    pixels[((height / 2) * width + width / 2) * 4] = 1000.0f;
    return pixels;
}

/// Starts the grain engines, the gate picks and the damage patches' engines from `seed` and
/// forgets the gate variants in use, so that a run of a chain with grain, a film gate or damage
/// can be repeated.
inline void seed_chain_randomness(std::uint32_t seed = 26) {
    impl::seed_patch_engines(seed, seed + 1);
    film_grain_timer().seed(seed);
    scan_grain_timer().seed(seed);
    gate_random_engine().seed(seed);
    gates_cache_instance().reset();
}

} // namespace korvell::test
