#pragma once

#include "gpu/runtime/Kernel.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvell {

class MemoryHolder;

/// A separable Gaussian (or spline) blur of all four channels. Each pass folds two neighbouring
/// taps into one bilinear read, a pass never convolves a radius above 17 (after division by
/// sqrt 2): larger blurs run on a copy downscaled by a power of two and are scaled back up.
/// A zero radius copies. Kernel: "kernel_convolve2_line" (framework/shaders/shared/FastBlur.h).
class FastBlur : public Kernel {
public:
    enum WeightsKind : int { gaussian_weights = 0, spline_weights = 1 };

    struct Options {
        /// `samples` floats each: the weight of a sample pair and its distance from the centre
        /// in pixels.
        std::shared_ptr<MemoryHolder> weights;
        std::shared_ptr<MemoryHolder> offsets;
        int samples = 0;
        /// Downscale factor of the blur (1, 2, 4, ...).
        float scale = 1.0f;
    };

    /// The host side of Options: what set_radius uploads.
    struct SampleTable {
        std::vector<float> weights;
        std::vector<float> offsets;
        float scale = 1.0f;
    };

    /// `radius` in pixels. `weights_kind` other than 0 or 1 throws std::invalid_argument.
    FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, float radius, int weights_kind,
             bool wait_until_completed, const std::string& library_path);
    /// Gaussian weights.
    FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
             const std::string& library_path);

    /// Rebuilds the weight tables for a new radius; each call starts from scale 1. Negative and
    /// non-finite radii count as 0 (a copy).
    void set_radius(float radius);
    const Options& get_options() const;
    float get_radius() const;

    /// Blurs the source into the destination. A destination of another size than the source
    /// receives the blurred source resampled bilinearly.
    void process() override;

    /// The pair tables and scale for a radius and kind (what set_radius computes).
    static SampleTable make_sample_table(float radius, int weights_kind);
    /// `count` weights of a Gaussian of standard deviation `sigma` centred on count / 2, summing
    /// to 1. An empty vector for a count of 0 or less.
    static void make_gaussian_blur_weights(std::vector<float>& weights, int count, float sigma);
    /// The piecewise-quadratic spline of width `s` taps, summing to 1 (an odd count of taps).
    static void make_spline_blur_weights(std::vector<float>& weights, float s);

    /// The largest radius (after division by sqrt 2) that one pass convolves.
    static constexpr int pass_limit = 17;

private:
    void fast_process(const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                      const Options& options);
    void convolve(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                  const Options& options, float dx, float dy);

    std::array<float, 4> radius_{};
    Options options_;
    int weights_kind_ = gaussian_weights;
};

} // namespace korvell
