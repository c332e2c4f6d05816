/*
 * Binds the print saturation of a copied State for the saturation shader; set_state replaces the
 * copy and setup reads it at each dispatch.
 */
#include "framework/look/FilmSaturationKernel.h"

#include "core/states/Ranges.h"

namespace korvell {

FilmSaturationKernel::FilmSaturationKernel(const void* command_queue, const State& state,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_film_saturation", source, destination, wait_until_completed, library_path),
      state_(state) {
    set_lane_wise(true);
}

// The whole State is copied, though setup reads only print_options.saturation.
void FilmSaturationKernel::set_state(const State& state) { state_ = state; }

void FilmSaturationKernel::setup(CommandEncoder& encoder) {
    encoder.set(0.0f, 2);
    encoder.set(interpolate_range(state_.print_options.saturation), 3);
}

} // namespace korvell
