#include "framework/look/ScanGrainKernel.h"

#include "framework/look/GrainSettings.h"
#include "framework/look/GrainTimer.h"
#include "framework/look/OpticalResolution.h"
#include "framework/look/grain_texture_cache.h"
#include "gpu/ChannelsTransform.h"
#include "gpu/FastBlur.h"
#include "gpu/PassKernel.h"
#include "gpu/TextureHolder.h"

namespace korvell {

ScanGrainKernel::ScanGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_scan_grain", source, destination, wait_until_completed, library_path),
      state_(state), canvas_(state.grain_options.canvas_size) {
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
    if (!source || !destination) return;
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const auto& grain = state_.grain_options;
    const std::uint64_t width = destination->get_width(), height = destination->get_height();
    const float strength = scan_grain_strength(grain, grain_canvas_ratio(canvas_, nullptr, width, height));

    // The softened frame goes to a working texture, so the grain pass never reads the image it
    // writes. A softening that leaves the frame as it is (radius 0, or a spline of one tap) is
    // skipped and the source read where it lies: sampling it at the destination's size gives
    // what a copy would hold.
    std::shared_ptr<TextureHolder> frame = source;
    const auto working = [&] { return grain_texture_cache_instance().acquire(*this, destination->get_desc()); };
    if (grain.resolution_type == 0) {
        OpticalResolution optical(queue, source, nullptr, DeresolutionOptions{{strength, strength, strength, 0.0f}},
                                  ChannelsTransform{}, 0, wait, library);
        if (optical.is_active(0) || optical.is_active(1) || optical.is_active(2)) {
            frame = working();
            optical.set_destination(frame);
            optical.process();
        }
    } else if (strength > 0.0f) {
        frame = working();
        FastBlur(queue, source, frame, strength, FastBlur::gaussian_weights, wait, library).process();
    }
    if (frame == destination) {
        frame = working();
        PassKernel(queue, source, frame, wait, library).process();
    }

    const GrainBlendArguments blend = scan_grain_blend_arguments(grain, width, height);
    const float timer = scan_grain_timer().next();
    execute_sized_by_block([&](CommandEncoder& encoder) {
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
