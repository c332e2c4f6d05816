/*
 * Generates the grain field in one GPU pass. From turns a grain record into kernel options, and
 * the constructor picks the kernel by the eight-bit flag. process draws a fresh timer before the
 * base run, so that setup binds it after the options.
 */
#include "framework/look/FilmGrainGenerator.h"

#include "framework/look/GrainSettings.h"
#include "framework/look/GrainTimer.h"

#include <algorithm>
#include <stdexcept>

namespace korvell {

FilmGrainGenerator::Options FilmGrainGenerator::Options::From(const states::Grain& grain) {
    Options options;
    // Clustering and colour are always switched on here, and eight_bit stays false for the caller
    // to set from the field's format.
    options.is_clustered = 1;
    options.cluster_size = grain.cluster_size;
    // A scale of 2.0 binds 1.4 and one of 0.3 binds 0.5.
    options.scale = std::clamp(grain.scale.value, 0.5f, 1.4f);
    options.colored = 1;
    // Not 0 when the grain is not coloured: the three channels are then fully independent.
    options.color = grain.is_colored ? normalize_value(grain.color) : 1.0f;
    options.rotation = grain.rotation;
    options.eight_bit = false;
    return options;
}

FilmGrainGenerator::FilmGrainGenerator(const void* command_queue, const Options& options,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                       const std::string& library_path)
    : Kernel(command_queue, options.eight_bit ? "kernel_film_grain_generator_8bit" : "kernel_film_grain_generator",
             source, destination, wait_until_completed, library_path),
      options_(options) {
    set_lane_wise(true);
}

const FilmGrainGenerator::Options& FilmGrainGenerator::get_options() const { return options_; }

void FilmGrainGenerator::process() {
    if (!get_source() || !get_destination())
        throw std::runtime_error("FilmGrainGenerator: process needs a source and a destination");
    // Drawn outside the argument lock, which every thread's kernels share.
    timer_ = film_grain_timer().next();
    Kernel::process();
}

void FilmGrainGenerator::setup(CommandEncoder& encoder) {
    // The binding order must match the kernel's argument list, with the timer last at 8.
    encoder.set(options_.is_clustered, 2);
    encoder.set(options_.cluster_size, 3);
    encoder.set(options_.scale, 4);
    encoder.set(options_.colored, 5);
    encoder.set(options_.color, 6);
    encoder.set(options_.rotation, 7);
    encoder.set(timer_, 8);
}

} // namespace korvell
