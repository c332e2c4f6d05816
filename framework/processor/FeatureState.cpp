/*
 * Turns two feature words into a starting State. Word 1's bits decide which tool records are
 * present. Then, for present panels only, word 2's bits or the default State decide each enable
 * switch. feature_state runs the two writers in that order on a fresh State, so the second one's
 * switches overwrite any that the first wrote (the colour head's, when film breath is on).
 */
#include "framework/processor/FeatureState.h"

namespace korvell::processor {

namespace {

bool any(std::uint32_t word, std::uint32_t mask) { return (word & mask) != 0; }

} // namespace

// When bit 0x1 is set, input.enabled is turned on but input.include is left as it was; when clear,
// only input.include is cleared, and the camera and CA-reduction flags keep their values.
void write_tool_present_flags(State& state, std::uint32_t w) {
    if (any(w, 0x1)) {
        state.input.enabled = true;
        state.input.camera.include = any(w, 0x2);
        state.input.ca_reduction.include = any(w, 0x4);
    } else {
        state.input.include = false;
    }
    state.input.developer.include = any(w, 0x80000);
    state.film.include = any(w, 0x8);
    state.film_compression.include = any(w, 0x40000);
    state.expand.include = any(w, 0x10);
    // Film breath's bit 0x4000 lies in 0x40a0, 0x4020 and 0x4080. For this build's 0x30d000 the
    // masks give 0x4000, 0x4000, 0x4000 and 0 for 0x40, so print and colour head are present and
    // print media is not.
    if (any(w, 0x40a0)) {
        state.print_options.include = any(w, 0x4020);
        state.print_options.color_head.include = any(w, 0x4080);
        state.print_options.print_media.include = any(w, 0x40);
    } else {
        state.print_options.include = false;
        state.print_options.color_head.include = false;
        state.print_options.print_media.include = false;
    }
    state.output.false_colors.include = any(w, 0x2000);
    state.grain_options.include = any(w, 0x100);
    state.halation_options.include = any(w, 0x200);
    state.bloom_options.include = any(w, 0x800);
    state.vignette_options.include = any(w, 0x1000);
    state.film_breath.include = any(w, 0x4000);
    if (state.film_breath.include) {
        // Breath drives the print's exposure and contrast and the colour head's filters: both
        // records must exist, switched off unless their own panel is there.
        if (!state.print_options.include) state.print_options.enabled = false;
        state.print_options.include = true;
        if (!state.print_options.color_head.include) state.print_options.color_head.enabled = false;
        state.print_options.color_head.include = true;
    }
    state.gate_weave.include = any(w, 0x8000);
    state.film_damage.include = any(w, 0x100000);
    state.overscan.include = any(w, 0x200000);
    state.output.include = any(w, 0x10000);
    state.blur.include = any(w, 0x40000000);
    state.color_checker.include = any(w, 0x80000000u);
}

// A switch becomes true when word 2 has the panel's bit, else it takes the default State's value,
// so word 2 can turn a switch on but never off.
void write_enable_defaults(State& state, std::uint32_t w1, std::uint32_t w2) {
    const State& defaults = default_state();
    if (any(w1, 0x1) && any(w1, 0x4)) state.input.ca_reduction.enabled = any(w2, 0x4) || defaults.input.ca_reduction.enabled;
    // The developer switch is set only when word 1 has both the film bit 0x8 and its own bit
    // 0x80000.
    if (any(w1, 0x8)) {
        state.film.enabled = any(w2, 0x8) || defaults.film.enabled;
        if (any(w1, 0x80000)) state.input.developer.enabled = any(w2, 0x80000) || defaults.input.developer.enabled;
    }
    if (any(w1, 0x10)) state.expand.enabled = any(w2, 0x10) || defaults.expand.enabled;
    // The print switch takes no bit: it keeps the default State's value.
    if (any(w1, 0x40a0) && any(w1, 0x4080))
        state.print_options.color_head.enabled = any(w2, 0x80) || defaults.print_options.color_head.enabled;
    if (any(w1, 0x100)) state.grain_options.enabled = any(w2, 0x100) || defaults.grain_options.enabled;
    if (any(w1, 0x200)) state.halation_options.enabled = any(w2, 0x200) || defaults.halation_options.enabled;
    if (any(w1, 0x800)) state.bloom_options.enabled = any(w2, 0x800) || defaults.bloom_options.enabled;
    if (any(w1, 0x1000)) state.vignette_options.enabled = any(w2, 0x1000) || defaults.vignette_options.enabled;
    if (any(w1, 0x4000)) state.film_breath.enabled = any(w2, 0x4000) || defaults.film_breath.enabled;
    if (any(w1, 0x8000)) state.gate_weave.enabled = any(w2, 0x8000) || defaults.gate_weave.enabled;
    if (any(w1, 0x100000)) {
        state.film_damage.enabled = any(w2, 0x100000) || defaults.film_damage.enabled;
        // Amount jitter follows the same bit and fallback rule as the damage switch.
        state.film_damage.amount_jitter = any(w2, 0x100000) || defaults.film_damage.amount_jitter;
    }
    if (any(w1, 0x200000)) state.overscan.enabled = any(w2, 0x200000) || defaults.overscan.enabled;
    // The blur switch compares the whole word.
    if (any(w1, 0x40000000)) state.blur.enabled = w2 == 0x40000000 || defaults.blur.enabled;
}

State feature_state(std::uint32_t word_1, std::uint32_t word_2) {
    State state;
    write_tool_present_flags(state, word_1);
    write_enable_defaults(state, word_1, word_2);
    return state;
}

// With word 2 = 0x30c080, overscan, film damage with jitter, gate weave, film breath and the
// colour head come out on; vignette's bit 0x1000 is clear, so it keeps the default State's value.
State build_state() { return feature_state(build_feature_word_1, build_feature_word_2); }

} // namespace korvell::processor
