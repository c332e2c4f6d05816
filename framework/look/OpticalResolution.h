#pragma once

#include "gpu/runtime/UnaryKernel.h"

#include <any>
#include <array>
#include <optional>
#include <vector>

namespace korvell {

/// The radii of an OpticalResolution, in pixels, one per channel (red, green, blue, alpha).
struct DeresolutionOptions {
    std::array<float, 4> radius{};
};

/// Softens a frame to the optical resolution of film: a separable quadratic-spline blur of each
/// channel by its own radius (FastBlur::make_spline_blur_weights, at full size). A radius of 0
/// (or one that is negative or not finite) leaves its channel unchanged. Kernels: those of
/// UnaryKernel.
class OpticalResolution : public UnaryKernel {
public:
    /// `edge_mode`: 0 clamp, 1 border, 2 mirror. Throws std::runtime_error when a weight buffer
    /// cannot be made.
    OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, const DeresolutionOptions& options,
                      const ChannelsTransform& transform, int edge_mode, bool wait_until_completed,
                      const std::string& library_path);

    /// Replaces the radii and recomputes the weights.
    void set_radius(const std::array<float, 4>& radius);

    /// The spline weights of channel `channel` from DeresolutionOptions user data; the plane
    /// scale is always 1. Taps of weight 0 at both ends are left out (they add nothing), so a
    /// radius below 2/3 gives the single weight 1. Other user data throws std::bad_any_cast, a
    /// channel outside 0..3 std::out_of_range.
    static float spline_weights_function(int channel, std::vector<float>& weights,
                                         const std::optional<std::any>& user_data);
};

} // namespace korvell
