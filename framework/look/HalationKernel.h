#pragma once

#include "core/State.h"
#include "framework/look/OverscanMask.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureDesc.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace korvell {

class BlendKernel;

/// Halation: the warm, mostly red glow film shows around bright parts of the picture, driven by
/// the State's `halation_options` record. On a working copy at most `basic_size` rows tall it
/// builds a highlight mask and a contrast image, spreads both with per-channel Gaussian blurs in
/// a log-linear encoding (red wider than green, blue not at all), and lays the result over the
/// full-size frame. The gate mask, when the chain hands one over, confines the added light.
///
/// The resampling base writes the working copy; the destination the caller sees is
/// `output_texture` (get_destination / set_destination).
// Kernels: "kernel_halation_mask", "kernel_halation_contrast", "kernel_halation_layer"
// (framework/shaders/shared/FilmHalation.h)
class HalationKernel : public ResampleKernel, public OverscanMask {
public:
    /// What a State, a source and a region decide; sizes and radii in the working copy's pixels.
    struct Settings {
        TextureDesc working;
        /// Half-width of the dilation of the highlight mask, 4 to 6.
        std::size_t dilation = 4;
        /// Mapped `power`: widens the second contrast blur and steepens the log encoding.
        float power = 0.0f;
        /// Argument "scattering_amp": 1 / (power - power's output minimum + 1).
        float scattering_amp = 1.0f;
        /// Mapped `smoothness`: opacity of the two softening blends.
        float smoothness = 0.0f;
        /// Red and green radii of the mask and first contrast blur; blue and alpha are 0.
        std::array<float, 4> radius{};
        /// The radii of the second contrast blur: radius x (1 + power).
        std::array<float, 4> second_radius{};
    };

    /// Either texture may be empty until process_textures sets it.
    HalationKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);
    HalationKernel(const HalationKernel&) = delete;
    HalationKernel& operator=(const HalationKernel&) = delete;
    ~HalationKernel() override;

    /// Adds halation to the source into the destination (which may be the source). Throws
    /// std::runtime_error without both textures, texture::memory_exception when a working
    /// texture cannot be made.
    void process() override;
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    void set_state(const State& state);
    /// The gate mask for the layer pass; empty binds a 1 x 1 texture (no mask).
    void assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    /// The mask assigned last (empty when none).
    const std::shared_ptr<TextureHolder>& overscan_mask() const { return overscan_mask_; }

    /// `region` may be null (the whole frame).
    static Settings settings(const State& state, const TextureDesc& source, const Region* region);

private:
    void prepare_textures(const TextureDesc& working);

    State state_;
    std::shared_ptr<TextureHolder> output_texture_;
    std::shared_ptr<TextureHolder> resampled_texture_;
    std::shared_ptr<TextureHolder> halation_mask_texture_;
    std::shared_ptr<TextureHolder> halation_texture_;
    std::shared_ptr<TextureHolder> overscan_mask_;
    std::shared_ptr<Kernel> layer_kernel_;
    std::shared_ptr<Kernel> mask_kernel_;
    std::shared_ptr<Kernel> contrast_kernel_;
    std::shared_ptr<BlendKernel> blend_kernel_;
};

} // namespace korvell
