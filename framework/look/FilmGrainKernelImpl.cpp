/*
 * Performs the final grain pass as a single kernel run that reads the softened frame, the grain
 * field and a gate mask and writes the destination. process checks its inputs and, when no mask
 * was given, takes a 1 x 1 texture from the grain texture cache, so setup always binds a texture
 * at argument 8. The blend weights are recomputed from the State's grain options at every setup.
 */
#include "framework/look/FilmGrainKernelImpl.h"

#include "framework/look/GrainSettings.h"
#include "framework/look/grain_texture_cache.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell::impl {

FilmGrainKernelImpl::FilmGrainKernelImpl(const void* command_queue, const State& state, bool eight_bit,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         const std::shared_ptr<TextureHolder>& grain_texture,
                                         const std::shared_ptr<TextureHolder>& mask, bool wait_until_completed,
                                         const std::string& library_path)
    : korvell::Kernel(command_queue, eight_bit ? "kernel_film_grain_resampler_8bit" : "kernel_film_grain_resampler", source,
             destination, wait_until_completed, library_path),
      state_(state), grain_texture_(grain_texture), mask_(mask) {
    set_lane_wise(true);
}

void FilmGrainKernelImpl::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // A missing grain field fails here too, since setup binds it unchecked.
    if (!source || !destination || !grain_texture_)
        throw std::runtime_error("FilmGrainKernelImpl: process needs a source, a destination and a grain field");
    // The same texture cannot be bound for reading and writing in one run.
    if (source == destination)
        throw std::runtime_error("FilmGrainKernelImpl: the source must not be the destination");
    if (!mask_) {
        // Read only for its size; one that an earlier frame left is as good as a new one.
        TextureDesc desc = source->get_desc();
        // The fallback keeps the source's format at 1 x 1.
        desc.width = 1;
        desc.height = 1;
        // Stored in mask_, so later runs of this object reuse it and get_mask reports it.
        mask_ = grain_texture_cache_instance().acquire(*this, desc);
    }
    korvell::Kernel::process();
}

void FilmGrainKernelImpl::setup(CommandEncoder& encoder) {
    // Scale and the four weights come from the grain record at bind time.
    const GrainBlendArguments blend = film_grain_blend_arguments(state_.grain_options);
    encoder.set(grain_texture_, 2);
    encoder.set(blend.scale, 3);
    encoder.set(blend.amount, 4);
    encoder.set(blend.shadows, 5);
    encoder.set(blend.midtones, 6);
    encoder.set(blend.highlights, 7);
    encoder.set(mask_, 8);
}

const std::shared_ptr<TextureHolder>& FilmGrainKernelImpl::get_mask() const { return mask_; }

} // namespace korvell::impl
