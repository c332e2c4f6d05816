/*
 * Runs the film compression kernel over its source with four values from the State's
 * film_compression record, which is copied at construction and replaced by set_state.
 */
#include "framework/look/FilmCompression.h"

#include "core/states/Ranges.h"

namespace korvell {

namespace {
const std::string kernel_name = "kernel_korvell_film_compression";
}

FilmCompression::FilmCompression(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      film_compression_(state.film_compression) {}

void FilmCompression::set_state(const State& state) { film_compression_ = state.film_compression; }

void FilmCompression::setup(CommandEncoder& encoder) {
    // Ranges are bound through interpolate_range; the white point alone is bound as a fraction, so
    // 95 binds 0.95.
    encoder.set(interpolate_range(film_compression_.impact), 2);
    encoder.set(interpolate_range(film_compression_.range), 3);
    // The white point is a percentage.
    encoder.set(film_compression_.white_point.value / 100.0f, 4);
    encoder.set(interpolate_range(film_compression_.color_density), 5);
}

} // namespace korvell
