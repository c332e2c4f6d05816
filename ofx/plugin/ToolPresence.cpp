/*
 * Sets each tool's include flag in a State from the bits of a feature word, testing every bit with
 * feature::has. Most tools follow their own bit directly. The input sub-tools are read only when
 * the input bit is set, and the print sub-tools only when film_print is. Film breath is applied
 * last and forces the print options and colour head to be present, whatever the earlier steps
 * decided.
 */
#include "ofx/plugin/ToolPresence.h"

#include "ofx/contexts/ContextSet.h"

namespace korvell::ofx {

void write_tool_presence(State& state, std::int32_t word) {
    using feature::has;
    // With the input bit set, the input record is switched on and its camera and CA reduction
    // flags follow their bits. Without it, only the input record's include is cleared, and the
    // camera and CA reduction flags keep the values they already held.
    if (has(word, feature::input)) {
        state.input.enabled = true;
        state.input.camera.include = has(word, feature::camera);
        state.input.ca_reduction.include = has(word, feature::ca_reduction);
    } else {
        state.input.include = false;
    }
    // The developer flag is read on its own bit, outside the input branch, so it is set or cleared
    // whether or not the input bit is present.
    state.input.developer.include = has(word, feature::developer);
    state.film.include = has(word, feature::film_profile);
    state.film_compression.include = has(word, feature::film_compression);
    state.expand.include = has(word, feature::film_expand);
    // The three print sub-flags are read only when film_print is set; otherwise all three are
    // cleared.
    if (has(word, feature::film_print)) {
        // The print options and colour head tests each pass two flags combined into one argument
        // to has.
        state.print_options.include = has(word, feature::print | feature::film_breath);
        state.print_options.color_head.include = has(word, feature::color_head | feature::film_breath);
        state.print_options.print_media.include = has(word, feature::print_media);
    } else {
        state.print_options.include = false;
        state.print_options.color_head.include = false;
        state.print_options.print_media.include = false;
    }
    state.output.false_colors.include = has(word, feature::monitor_colors);
    state.grain_options.include = has(word, feature::grain);
    state.halation_options.include = has(word, feature::halation);
    state.bloom_options.include = has(word, feature::bloom);
    state.vignette_options.include = has(word, feature::vignette);
    state.film_breath.include = has(word, feature::film_breath);
    // This block must come after the print branch because it overrides that branch's clears. For a
    // word with film_breath set and film_print clear, the print options and colour head includes
    // are first cleared, then set true again here with enabled forced to false.
    if (state.film_breath.include) {
        // Film breath drives the print exposure and the colour head: a tool that was not
        // present before comes in switched off.
        if (!state.print_options.include) state.print_options.enabled = false;
        state.print_options.include = true;
        if (!state.print_options.color_head.include) state.print_options.color_head.enabled = false;
        state.print_options.color_head.include = true;
    }
    state.gate_weave.include = has(word, feature::gate_weave);
    state.film_damage.include = has(word, feature::film_damage);
    state.overscan.include = has(word, feature::overscan);
    state.output.include = has(word, feature::output);
    state.blur.include = has(word, feature::blur);
    state.color_checker.include = has(word, feature::color_checker);
}

} // namespace korvell::ofx
