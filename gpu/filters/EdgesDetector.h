#pragma once

#include "gpu/runtime/Kernel.h"

#include <string>

namespace korvell {

/// An edge mask: the source is blurred, "kernel_derivative_edges" turns its 3 x 3 luma gradients
/// into red (horizontal), green (vertical), blue (hard corner) and alpha (soft corner), the mask
/// is blurred again and resampled into the destination. Intermediates are half floats. Kernel:
/// framework/shaders/shared/EdgesDetector.h.
class EdgesDetector : public Kernel {
public:
    struct Options {
        /// 0..1: the pre-blur radius is (1 - details) x 15 + 1 pixels.
        float details = 0.0f;
        /// Radius of the blur of the mask.
        float blur_radius = 0.0f;
        /// Distance of the gradient samples in pixels.
        float radius = 1.0f;
        /// Factor of the squared gradients.
        float edge_strength = 1.0f;
    };

    EdgesDetector(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                  const std::string& library_path);

    /// Throws std::runtime_error without a source or destination.
    void process() override;

    void set_options(const Options& options);
    const Options& get_options() const;

private:
    Options options_;
};

} // namespace korvell
