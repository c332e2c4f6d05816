/*
 * Runs the film expand kernel with the expand record's black and white points, impact and blend
 * mode, read from a whole State copy that set_state replaces.
 */
#include "framework/look/FilmExpandKernel.h"

#include <cstdint>

namespace korvell {

FilmExpandKernel::FilmExpandKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : Kernel(command_queue, "kernel_film_expand", source, destination, wait_until_completed, library_path),
      state_(state) {}

void FilmExpandKernel::set_state(const State& state) { state_ = state; }

void FilmExpandKernel::setup(CommandEncoder& encoder) {
    // Both points are percentages bound as fractions, so a blacks value of 5 binds 0.05; impact
    // goes as stored and mode as a 32-bit integer.
    encoder.set(state_.expand.blacks.value / 100.0f, 2);
    encoder.set(state_.expand.whites.value / 100.0f, 3);
    encoder.set(state_.expand.value.impact, 4);
    encoder.set(static_cast<std::int32_t>(state_.expand.value.mode), 5);
}

} // namespace korvell
