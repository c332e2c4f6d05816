/*
 * Runs the scan grain effect. The constructor fixes the grain canvas from the first State, and
 * set_state later refreshes only the State copy and the generator options derived from it. process
 * softens the source into a separate frame, then works out strength, blend arguments and a timer.
 * It binds arguments 0 to 11 for one pass sized by the destination.
 */
#include "framework/look/ScanGrainKernel.h"

#include "framework/look/GrainSettings.h"
#include "framework/look/GrainSoftening.h"
#include "framework/look/GrainTimer.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

ScanGrainKernel::ScanGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_scan_grain", source, destination, wait_until_completed, library_path),
      state_(state), canvas_(state.grain_options.canvas_size) {
    // The initialiser has already copied the State; this call is what fills options_ from it.
    set_state(state);
}

void ScanGrainKernel::set_state(const State& state) {
    state_ = state;
    options_ = FilmGrainGenerator::Options::From(state_.grain_options);
}

const State& ScanGrainKernel::get_state() const { return state_; }

const FilmGrainGenerator::Options& ScanGrainKernel::get_generator_options() const { return options_; }

const states::Grain::Canvas& ScanGrainKernel::get_canvas_size() const { return canvas_; }

void ScanGrainKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // With either texture missing the call returns without running and without throwing.
    if (!source || !destination) return;
    const auto& grain = state_.grain_options;
    const std::uint64_t width = destination->get_width(), height = destination->get_height();
    // Strength uses the canvas fixed at construction against the destination's size, so a later
    // State with another canvas size changes nothing here.
    const float strength = scan_grain_strength(grain, grain_canvas_ratio(canvas_, nullptr, width, height));

    // Softened whatever the strength; never the destination, which the grain pass writes.
    const auto frame = soften_for_grain(*this, source, destination, strength, grain.resolution_type);

    const GrainBlendArguments blend = scan_grain_blend_arguments(grain, width, height);
    // One timer value per process call goes to every pixel as argument 11.
    const float timer = scan_grain_timer().next();
    execute_sized_by_block([&](CommandEncoder& encoder) {
        // Argument 0 is the softened frame, not the raw source; the destination is argument 1 and
        // also sets the dispatch size.
        encoder.set(frame, 0);
        encoder.set(destination, 1);
        encoder.set(blend.scale, 2);
        encoder.set(blend.amount, 3);
        encoder.set(blend.shadows, 4);
        encoder.set(blend.midtones, 5);
        encoder.set(blend.highlights, 6);
        encoder.set(options_.cluster_size, 7);
        encoder.set(options_.colored, 8);
        encoder.set(options_.color, 9);
        encoder.set(options_.rotation, 10);
        encoder.set(timer, 11);
        return CommandEncoder::Size::From(destination);
    });
}

} // namespace korvell
