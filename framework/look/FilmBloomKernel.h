#pragma once

#include "core/State.h"
#include "framework/look/FilmBloomEmitterKernel.h"
#include "framework/look/OverscanMask.h"
#include "gpu/filters/EdgesDetector.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureDesc.h"

#include <memory>
#include <string>

namespace korvell {

/// Bloom: the soft glow that spills from the brightest areas of the picture, driven by the
/// State's `bloom_options` record. On a working copy at most `basic_size` rows tall the emitter
/// finds the glowing highlights, an edge map keeps them where the picture has edges, a wide blur
/// spreads them, and the spread light is blended over the full-size frame. The gate mask, when
/// the chain hands one over, confines the added light.
///
/// The resampling base (box average) writes the working copy; the destination the caller sees
/// is `output_texture` (get_destination / set_destination).
// Kernels: "kernel_glowMaskBlender", "kernel_glowBlender" (framework/shaders/shared/FilmBloom145.h)
class FilmBloomKernel : public ResampleKernel, public OverscanMask {
public:
    /// What a State, a source and a region decide; radii in the working copy's pixels.
    struct Settings {
        TextureDesc working;
        FilmBloomEmitterKernel::Options emitter;
        EdgesDetector::Options edges;
        /// Radius of the spread of the edge-masked light.
        float spread_radius = 0.0f;
    };

    /// Either texture may be empty until process_textures sets it.
    FilmBloomKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    FilmBloomKernel(const FilmBloomKernel&) = delete;
    FilmBloomKernel& operator=(const FilmBloomKernel&) = delete;
    ~FilmBloomKernel() override;

    /// Adds bloom to the source into the destination (which may be the source). Throws
    /// std::runtime_error without both textures, texture::memory_exception when a working
    /// texture cannot be made.
    void process() override;
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    void set_state(const State& state);
    /// The gate mask for the final blend; empty binds a 1 x 1 texture (no mask).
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
    std::shared_ptr<TextureHolder> blurred_texture_;
    std::shared_ptr<TextureHolder> edges_texture_;
    std::shared_ptr<TextureHolder> emitter_texture_;
    std::shared_ptr<TextureHolder> overscan_mask_;
    std::shared_ptr<Kernel> mask_blender_kernel_;
    std::shared_ptr<Kernel> blender_kernel_;
    /// The frame the final blend reads: the source, or its copy when the kernel runs in place.
    std::shared_ptr<TextureHolder> frame_;
};

} // namespace korvell
