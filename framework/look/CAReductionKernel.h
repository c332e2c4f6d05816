#pragma once

#include "core/State.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureDesc.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvell {

/// Chromatic-aberration reduction, driven by the State's `input.ca_reduction` record. On a
/// working copy at most `basic_size` rows tall it finds coloured edges next to bright areas,
/// grows that fringe path by a pixel and averages the chroma along rows and columns; at full
/// size it then moves the frame's Lab a* and b* towards the averaged chroma where the path is
/// strong. Lightness and alpha are kept; the output is clipped to 0..1 by the Lab round trip.
///
/// The resampling base writes the working copy; the destination the caller sees is a handle of
/// this class (get_destination / set_destination).
// Kernels: "kernel_ca_reduction_overlay", "kernel_ca_reduction" (framework/shaders/shared/CAReduction.h)
class CAReductionKernel : public ResampleKernel {
public:
    /// What a State and a source decide, in the working copy's pixels.
    struct Settings {
        /// The working copy: the source's description at the working scale.
        TextureDesc working;
        /// Strength, 0..1 (argument "ca_reduction").
        float amount = 0.0f;
        /// Radius of the highlight blur of red, green and blue.
        float blur_radius = 0.0f;
        /// Argument "ca_details": a quarter of the blur radius.
        float details = 0.0f;
        /// Half-width of the chroma average along rows and columns.
        std::size_t average_size = 1;
    };

    /// Either texture may be empty until process_textures sets it.
    CAReductionKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    CAReductionKernel(const CAReductionKernel&) = delete;
    CAReductionKernel& operator=(const CAReductionKernel&) = delete;
    ~CAReductionKernel() override;

    /// Reduces the fringes of the source into the destination (which may be the source). Throws
    /// std::runtime_error without both textures, texture::memory_exception when a working
    /// texture cannot be made.
    void process() override;
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    /// Replaces the State copy; the chain calls it before every frame.
    void set_state(const State& state);

    static Settings settings(const State& state, const TextureDesc& source);

private:
    void prepare_textures(const TextureDesc& working);

    State state_;
    /// The settings of the current run, read by the sub-kernels' encode handlers.
    Settings run_;
    std::shared_ptr<TextureHolder> destination_;
    // The working textures of one run: the reduced copy (later its averaged chroma), the blurred
    // highlights, the fringe path, and the edge map the path is made from.
    std::shared_ptr<TextureHolder> reduced_;
    std::shared_ptr<TextureHolder> blurred_;
    std::shared_ptr<TextureHolder> path_;
    std::shared_ptr<TextureHolder> edges_;
    std::shared_ptr<Kernel> overlay_kernel_;
    std::shared_ptr<Kernel> reduction_kernel_;
};

} // namespace korvell
