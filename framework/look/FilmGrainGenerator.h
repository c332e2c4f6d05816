#pragma once

#include "core/states/Grain.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_film_grain_generator" (framework/shaders/shared/FilmGrain.h)

/// Fills a grain field (its destination, at the canvas resolution) with procedural grain around
/// 0.5, shaped by the frame's luma (its source, sampled at the field's size). Every run draws a
/// new timer from the film grain's engine, so consecutive fields differ. Every texel of the
/// destination is written.
class FilmGrainGenerator : public Kernel {
public:
    /// Kernel arguments 2 to 7 are the first six fields, in this order.
    struct Options {
        std::uint32_t is_clustered = 1;
        float cluster_size = 1.6f;
        /// Of the pattern, at most 1.4.
        float scale = 1.0f;
        std::uint32_t colored = 1;
        /// How far green and blue drift from red: 0 grey grain, 1 independent channels.
        float color = 0.5f;
        float rotation = 1.0f;
        /// Set per run from the field's pixel format; the kernel source has no 8-bit forms.
        bool eight_bit = false;

        /// The options a grain record gives: clustered and coloured, the scale's value clamped
        /// to [0.5, 1.4], color the normalised colour range when `is_colored`, else 1.
        static Options From(const states::Grain& grain);
    };

    /// Throws std::runtime_error ("Unable to create kernel for: ...") for `eight_bit` options.
    FilmGrainGenerator(const void* command_queue, const Options& options,
                       const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                       bool wait_until_completed, const std::string& library_path);

    const Options& get_options() const;

    /// Draws the run's timer, then runs over the destination. Throws std::runtime_error without
    /// both textures.
    void process() override;
    /// Arguments 2 to 8: the options and the timer.
    void setup(CommandEncoder& encoder) override;

private:
    Options options_;
    float timer_ = 0.0f;
};

} // namespace korvell
