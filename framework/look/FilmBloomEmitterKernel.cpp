/*
 * Builds the bloom's emitted light in a fixed sequence. First comes this kernel's threshold pass,
 * whose arguments setup binds. Next the inverse mask is made from the thresholded light into
 * inverse_texture_, the light is Gaussian-blurred in place, and it is brightened into a fresh
 * texture. Last it is blended with the inverse mask back into the destination. The sub-kernels'
 * encode handlers read options_ and inverse_texture_ through this, so the object must outlive
 * those kernels, which is why copying is deleted.
 */
#include "framework/look/FilmBloomEmitterKernel.h"

#include "framework/look/FilmBloomInverseMask.h"
#include "gpu/filters/FastBlur.h"
#include "framework/look/WorkingTextures.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

FilmBloomEmitterKernel::FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_glowUpperThreshold", source, destination, wait_until_completed, library_path),
      options_(options), inverse_texture_(source ? source->get_desc().make(command_queue) : nullptr),
      inverse_mask_kernel_(std::make_shared<FilmBloomInverseMask>(command_queue, options.inverse_mask_radius,
                                                                  destination, inverse_texture_)),
      brightness_kernel_(std::make_shared<Kernel>(command_queue, "kernel_glowBrightness", destination, destination,
                                                  wait_until_completed, library_path)),
      blend_inverse_kernel_(std::make_shared<Kernel>(command_queue, "kernel_glowBlendInverseMask", destination,
                                                     destination, wait_until_completed, library_path)) {
    // Reads options_ at encode time; the bound value is brightness times 2.5, so a brightness of
    // 0.4 binds 1.0.
    brightness_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        encoder.set(options_.brightness * 2.5f, 2);
        return CommandEncoder::Size{};
    };
    // Captures this rather than the texture, so it binds whichever inverse texture process last
    // made.
    blend_inverse_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        encoder.set(inverse_texture_, 2);
        return CommandEncoder::Size{};
    };
}

FilmBloomEmitterKernel::~FilmBloomEmitterKernel() = default;

const FilmBloomEmitterKernel::Options& FilmBloomEmitterKernel::get_options() const { return options_; }

void FilmBloomEmitterKernel::setup(CommandEncoder& encoder) {
    encoder.set(options_.upper_threshold, 2);
    encoder.set(options_.falloff, 3);
}

void FilmBloomEmitterKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination)
        throw std::runtime_error("FilmBloomEmitterKernel: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();

    // Remade whenever the source's description changes, for example its size, so the mask always
    // matches; otherwise it is reused.
    if (!inverse_texture_ || !(inverse_texture_->get_desc() == source->get_desc()))
        inverse_texture_ = source->get_desc().make(queue);
    run_into(*this, source, destination);
    // Runs before the blur, so the mask is built from the sharp thresholded light.
    inverse_mask_kernel_->process_textures(destination, inverse_texture_);
    FastBlur(queue, destination, destination, options_.diffusion_radius, FastBlur::gaussian_weights, wait,
             get_library_path())
        .process();
    // Brightening and weakening each read the light while they write it: the first writes a
    // texture of its own, the second writes the result back.
    const auto brightened = destination->get_desc().make(queue);
    // The intermediate texture is made fresh on every call and dropped when process returns.
    brightness_kernel_->process_textures(destination, brightened);
    // The blend reads the brightened light and inverse_texture_ and writes the final light into
    // the destination.
    blend_inverse_kernel_->process_textures(brightened, destination);
}

} // namespace korvell
