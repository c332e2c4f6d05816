/*
 * Applies film grain as three sub-steps per run without dispatching its own kernel function.
 * soften_for_grain makes a softened frame, FilmGrainGenerator fills a cached grain field sized
 * from the canvas ratio and the device limit, and impl::FilmGrainKernelImpl lays the field over
 * the softened frame into the destination. set_state keeps the generator options in step with the
 * State, while the canvas is fixed at construction.
 */
#include "framework/look/FilmGrainKernel.h"

#include "framework/look/FilmGrainKernelImpl.h"
#include "framework/look/GrainSettings.h"
#include "framework/look/GrainSoftening.h"
#include "framework/look/grain_texture_cache.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

FilmGrainKernel::FilmGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_pass", source, destination, wait_until_completed, library_path),
      OverscanMask(), state_(state), canvas_(state.grain_options.canvas_size) {
    // Called to derive options_ from the grain record.
    set_state(state);
}

void FilmGrainKernel::set_state(const State& state) {
    state_ = state;
    options_ = FilmGrainGenerator::Options::From(state_.grain_options);
}

const State& FilmGrainKernel::get_state() const { return state_; }

const FilmGrainGenerator::Options& FilmGrainKernel::get_generator_options() const { return options_; }

const states::Grain::Canvas& FilmGrainKernel::get_canvas_size() const { return canvas_; }

void FilmGrainKernel::assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask = mask; }

void FilmGrainKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // Returns quietly, while the sub-kernels throw on missing textures.
    if (!source || !destination) return;
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const auto& grain = state_.grain_options;

    // The canvas ratio relates the canvas size to the region and the destination's size, and
    // drives both the strength and the field size.
    const float ratio = grain_canvas_ratio(canvas_, get_region(), destination->get_width(), destination->get_height());
    const float strength = film_grain_strength(grain, ratio);

    // Never the destination, which the resampler writes.
    const auto frame = soften_for_grain(*this, source, destination, strength, grain.resolution_type);

    // The field starts from the destination's description and then takes the computed size, the
    // intermediate format and device-only memory.
    TextureDesc field = destination->get_desc();
    const auto size = grain_field_size(field.width, field.height, film_grain_field_ratio(grain, ratio),
                                       get_max_texture_size(1));
    field.width = size.width;
    field.height = size.height;
    field.pixel_format = intermediate_pixel_format;
    field.mem_flags = TextureDesc::MemFlags::device_only;
    field.label = "film grain field";
    // The generator overwrites every texel, so a field an earlier frame left is as good as new.
    const auto grain_field = grain_texture_cache_instance().acquire(*this, field);

    FilmGrainGenerator::Options options = options_;
    // True only when the intermediate format set above is uint8, and it picks the 8-bit kernels in
    // both sub-kernels.
    options.eight_bit = field.pixel_format == TextureDesc::PixelFormat::uint8;
    // The generator reads the unsoftened source for luma and writes every texel of the field.
    FilmGrainGenerator(queue, options, source, grain_field, wait, library).process();

    // Reads the softened frame and writes the destination, which this sub-kernel requires to
    // differ; an empty overscan_mask makes it bind a 1 x 1 fallback.
    impl::FilmGrainKernelImpl(queue, state_, options.eight_bit, frame, destination, grain_field, overscan_mask, wait,
                              library)
        .process();
}

void FilmGrainKernel::setup(CommandEncoder&) {}

} // namespace korvell
