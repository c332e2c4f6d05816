#pragma once

#include "gpu/filters/GaussianBlurOptions.h"
#include "gpu/runtime/UnaryKernel.h"

#include <array>

namespace korvell {

/// A per-channel Gaussian blur: a UnaryKernel whose weights come from a radius per channel and an
/// accuracy. Radii above 17 run on planes of half, quarter ... size with the radius halved as often.
class GaussianBlur : public UnaryKernel {
public:
    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                 const ChannelsTransform& transform, int edge_mode, float accuracy, bool wait_until_completed,
                 const std::string& library_path);
    /// Red, green and blue blurred by `radius`; alpha is not filtered.
    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, float radius, const ChannelsTransform& transform,
                 int edge_mode, float accuracy, bool wait_until_completed, const std::string& library_path);

    /// New radii, keeping the current accuracy (0.001 when there is none yet).
    void set_radius(const std::array<float, 4>& radius);

    /// The weights of channel `channel` from GaussianBlurOptions user data; returns the plane
    /// scale. Other user data throws std::bad_any_cast, a channel outside 0..3 std::out_of_range.
    static float gaussian_weights_function(int channel, std::vector<float>& weights,
                                           const std::optional<std::any>& user_data);
};

} // namespace korvell
