#pragma once

#include "core/State.h"
#include "framework/look/FilmGrainGenerator.h"
#include "framework/look/OverscanMask.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

// Kernels: "kernel_film_grain_generator", "kernel_film_grain_resampler"
// (framework/shaders/shared/FilmGrain.h), through FilmGrainGenerator and impl::FilmGrainKernelImpl

/// Film grain from the State's `grain_options`, in three steps per run: the frame is softened to
/// the optical resolution of film (OpticalResolution, or FastBlur for resolution types other
/// than 0), a grain field is generated at the canvas resolution (`canvas_size`, taken at
/// construction) bounded by the device's largest image, and the field is resampled onto the
/// frame and laid over it by tone, inside the film gate when the overscan listener has handed a
/// mask. The grain changes with every run. Alpha becomes 0.5 + 0.5 a.
///
/// The grain field and the softened frame are working textures kept per queue from run to run
/// (grain_texture_cache). The kernel's own function, "kernel_korvell_pass", is never run.
class FilmGrainKernel : public Kernel, public OverscanMask {
public:
    /// Either texture may be empty; a chain sets both before each run.
    FilmGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    /// Replaces the State copy and recomputes the generator options (the canvas stays).
    void set_state(const State& state);
    const State& get_state() const;
    const FilmGrainGenerator::Options& get_generator_options() const;
    const states::Grain::Canvas& get_canvas_size() const;

    /// Replaces `overscan_mask`; the chain's overscan listener calls it.
    void assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask);

    /// Softening, generation, resampling. Does nothing without a source or a destination; the
    /// two may be the same texture. Throws texture::memory_exception and std::runtime_error,
    /// leaving the destination partly written.
    void process() override;
    /// Binds nothing: the sub-kernels bind their own arguments.
    void setup(CommandEncoder& encoder) override;

    /// The gate mask, 1 but under the perforation holes; empty until the overscan listener sets it
    /// (the grain then covers the whole frame).
    std::shared_ptr<TextureHolder> overscan_mask;

private:
    State state_;
    states::Grain::Canvas canvas_;
    FilmGrainGenerator::Options options_;
};

} // namespace korvell
