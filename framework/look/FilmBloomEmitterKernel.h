#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

class FilmBloomInverseMask;

/// The light that glows, for the bloom kernel's working copy: the highlights at or above a luma
/// threshold (the rest weakened by the falloff), softened, brightened, and weighted by a wide
/// inverse mask so that areas bright over a wide region glow less. Takes its numbers from
/// Options, not from the State.
// Kernels: "kernel_glowUpperThreshold", "kernel_glowBrightness", "kernel_glowBlendInverseMask"
// (framework/shaders/shared/FilmBloom145.h)
class FilmBloomEmitterKernel : public Kernel {
public:
    struct Options {
        /// Luma at or above which a pixel emits fully.
        float upper_threshold = 0.0f;
        /// Radius of the blur of the emitted light, in pixels.
        float diffusion_radius = 0.0f;
        /// The light is multiplied by 2^(2.5 x brightness).
        float brightness = 0.0f;
        /// Radius of the blur of the inverse mask, in pixels.
        float inverse_mask_radius = 0.0f;
        /// How much of the light below the threshold is removed: 0 keeps it, 1 removes it.
        float falloff = 0.0f;
    };

    /// Either texture may be empty until process_textures sets it.
    FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                           const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                           const std::string& library_path);
    FilmBloomEmitterKernel(const FilmBloomEmitterKernel&) = delete;
    FilmBloomEmitterKernel& operator=(const FilmBloomEmitterKernel&) = delete;
    ~FilmBloomEmitterKernel() override;

    /// Writes the light of the source into the destination (which may be the source). Throws
    /// std::runtime_error without both textures, texture::memory_exception when a working
    /// texture cannot be made.
    void process() override;
    void setup(CommandEncoder& encoder) override;

    const Options& get_options() const;

private:
    Options options_;
    std::shared_ptr<TextureHolder> inverse_texture_;
    std::shared_ptr<FilmBloomInverseMask> inverse_mask_kernel_;
    std::shared_ptr<Kernel> brightness_kernel_;
    std::shared_ptr<Kernel> blend_inverse_kernel_;
};

} // namespace korvell
