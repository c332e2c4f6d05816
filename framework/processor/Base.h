#pragma once

#include "core/State.h"
#include "framework/processor/Filter.h"

#include <memory>
#include <string>

namespace korvell {

class CAReductionKernel;
class CameraProfileKernel;
class ColorHeadKernel;
class FilmBloomKernel;
class FilmCompression;
class FilmDamageKernel;
class FilmExpandKernel;
class FilmGrainKernel;
class FilmNormalizeKernel;
class FilmPrintKernel;
class FilmPrintProfileKernel;
class FilmProfileKernel;
class FilmSaturationKernel;
class HalationBloomMixer;
class HalationKernel;
class OverscanKernel;
class ScanGrainKernel;
class SourceBoost;
class StreamTransform;
class TextureHolder;
class VignetteKernel;
class WBKernel;

namespace processor {

/// The main film-look chain ("Base Filter"): the colour-transform, film-look, grain, halation and
/// bloom, overscan and film-damage kernels of a frame in one fixed order. The constructor makes a
/// kernel only for the tools whose tool-present flag the State has; `update` hands the State to
/// the kernels and switches each step on or off from the tools' `enabled` flags. The film
/// processor builds one per frame, updates it at once and runs it in place.
///
/// Chain order: input transform, source boost, camera profile, CA reduction, white balance, film
/// compression, halation and bloom (mixer, halation or bloom), vignette, overscan, film grain,
/// scan grain, film print, film normalize, film profile, print profile, Cineon print log, expand,
/// colour head, film damage, saturation, output transform.
///
/// The film-damage and overscan kernels are made right after film compression, and the kernels
/// whose effect stays inside the film gate listen to the overscan kernel: film damage, the
/// halation-bloom step, film grain and colour head, in that order, each get the gate mask of the
/// overscan kernel's latest run. A listener holds its two kernels weakly, so the overscan kernel
/// that keeps it never keeps the Base's kernels alive.
///
/// With buffer textures, steps that read only their own pixel get the one texture as source and
/// destination in place; with images the chain alternates them with a scratch texture (Filter).
/// The kernels that read other pixels (CA reduction, halation, bloom, the mixer, the grains'
/// softening) work from a copy of their source when the two are one texture. No locks: one
/// thread builds, updates and runs a Base.
class Base : public Filter {
public:
    /// Kernels are made with empty textures (the chain hands them theirs at every run). Kernel
    /// and texture failures pass out as the GPU layer's exceptions.
    Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
         const std::string& library_path);
    ~Base() override;

    /// Hands the State to the kernels and sets every step's enabled flag; never adds or removes
    /// a kernel.
    void update(const State& state);
    /// The auxiliary texture that `update` hands to the masked kernels while overscan is off.
    void set_aux_texture(const std::shared_ptr<TextureHolder>& texture);
    const std::shared_ptr<TextureHolder>& get_aux_texture() const;

    /// Whether the stream transforms are needed: any of the tools that work in the working form
    /// is enabled, or the input space differs (by id) from the catalogue's default space.
    static bool conversion_needed(const State& state);
    /// The input is the camera source (type 30) and the camera profile is enabled.
    static bool camera_on(const State& state);
    /// Whether the film-normalize step runs: with the print medium "linear" when the film is on;
    /// otherwise, when the film profile asks for normalizing, when the film or the print is on.
    static bool normalize_on(const State& state);

    /// The kernels; empty when the State did not have the tool.
    const std::shared_ptr<StreamTransform>& input_transform() const { return input_transform_; }
    const std::shared_ptr<StreamTransform>& output_transform() const { return output_transform_; }
    const std::shared_ptr<StreamTransform>& cineon_print_log_transform() const { return cineon_print_log_transform_; }
    const std::shared_ptr<SourceBoost>& source_boost_kernel() const { return source_boost_kernel_; }
    const std::shared_ptr<FilmCompression>& film_compression_kernel() const { return film_compression_kernel_; }
    const std::shared_ptr<CameraProfileKernel>& camera_profile_kernel() const { return camera_profile_kernel_; }
    const std::shared_ptr<CAReductionKernel>& ca_reduction_kernel() const { return ca_reduction_kernel_; }
    const std::shared_ptr<WBKernel>& white_balance_kernel() const { return white_balance_kernel_; }
    const std::shared_ptr<FilmGrainKernel>& film_grain_kernel() const { return film_grain_kernel_; }
    const std::shared_ptr<ScanGrainKernel>& scan_grain_kernel() const { return scan_grain_kernel_; }
    const std::shared_ptr<HalationKernel>& halation_kernel() const { return halation_kernel_; }
    const std::shared_ptr<FilmBloomKernel>& bloom_kernel() const { return bloom_kernel_; }
    const std::shared_ptr<HalationBloomMixer>& halation_bloom_mixer() const { return halation_bloom_mixer_; }
    const std::shared_ptr<FilmNormalizeKernel>& film_normalize_kernel() const { return film_normalize_kernel_; }
    const std::shared_ptr<FilmProfileKernel>& film_profile_kernel() const { return film_profile_kernel_; }
    const std::shared_ptr<FilmPrintProfileKernel>& film_print_profile_kernel() const {
        return film_print_profile_kernel_;
    }
    const std::shared_ptr<FilmExpandKernel>& film_expand_kernel() const { return film_expand_kernel_; }
    const std::shared_ptr<FilmPrintKernel>& film_print_kernel() const { return film_print_kernel_; }
    const std::shared_ptr<FilmSaturationKernel>& film_saturation_kernel() const { return film_saturation_kernel_; }
    const std::shared_ptr<ColorHeadKernel>& color_head_kernel() const { return color_head_kernel_; }
    const std::shared_ptr<VignetteKernel>& vignette_kernel() const { return vignette_kernel_; }
    const std::shared_ptr<FilmDamageKernel>& film_damage_kernel() const { return film_damage_kernel_; }
    const std::shared_ptr<OverscanKernel>& overscan_kernel() const { return overscan_kernel_; }

private:
    std::shared_ptr<StreamTransform> input_transform_;
    std::shared_ptr<StreamTransform> output_transform_;
    std::shared_ptr<StreamTransform> cineon_print_log_transform_;
    std::shared_ptr<SourceBoost> source_boost_kernel_;
    std::shared_ptr<FilmCompression> film_compression_kernel_;
    std::shared_ptr<CameraProfileKernel> camera_profile_kernel_;
    std::shared_ptr<CAReductionKernel> ca_reduction_kernel_;
    std::shared_ptr<WBKernel> white_balance_kernel_;
    std::shared_ptr<FilmGrainKernel> film_grain_kernel_;
    std::shared_ptr<ScanGrainKernel> scan_grain_kernel_;
    std::shared_ptr<HalationKernel> halation_kernel_;
    std::shared_ptr<FilmBloomKernel> bloom_kernel_;
    std::shared_ptr<HalationBloomMixer> halation_bloom_mixer_;
    std::shared_ptr<FilmNormalizeKernel> film_normalize_kernel_;
    std::shared_ptr<FilmProfileKernel> film_profile_kernel_;
    std::shared_ptr<FilmPrintProfileKernel> film_print_profile_kernel_;
    std::shared_ptr<FilmExpandKernel> film_expand_kernel_;
    std::shared_ptr<FilmPrintKernel> film_print_kernel_;
    std::shared_ptr<FilmSaturationKernel> film_saturation_kernel_;
    std::shared_ptr<ColorHeadKernel> color_head_kernel_;
    std::shared_ptr<VignetteKernel> vignette_kernel_;
    std::shared_ptr<FilmDamageKernel> film_damage_kernel_;
    std::shared_ptr<OverscanKernel> overscan_kernel_;
    std::shared_ptr<TextureHolder> aux_texture_;
};

} // namespace processor
} // namespace korvell
