/*
 * Softens each channel with its own spline blur by giving UnaryKernel one weight function for both
 * rows and columns, which reads the per-channel radii from DeresolutionOptions kept as user data.
 * The constructor packs the options through spline_options, and set_radius swaps in new user data.
 * For each channel the weight function builds the spline table for that radius, then trims the
 * zero taps at both ends.
 */
#include "framework/look/OpticalResolution.h"

#include "gpu/filters/FastBlur.h"

#include <cmath>

namespace korvell {

namespace {

// Rows and columns share the weight function and the radii, so each channel is blurred equally
// along both axes.
UnaryKernel::Options spline_options(const DeresolutionOptions& options, int edge_mode) {
    UnaryKernel::Options unary;
    unary.row_weights = OpticalResolution::spline_weights_function;
    unary.column_weights = OpticalResolution::spline_weights_function;
    unary.user_data = options;
    unary.amplitude = 1.0f;
    unary.edge_mode = edge_mode;
    return unary;
}

} // namespace

OpticalResolution::OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     const DeresolutionOptions& options, const ChannelsTransform& transform,
                                     int edge_mode, bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, spline_options(options, edge_mode), transform,
                  wait_until_completed, library_path) {}

void OpticalResolution::set_radius(const std::array<float, 4>& radius) { set_user_data(DeresolutionOptions{radius}); }

float OpticalResolution::spline_weights_function(int channel, std::vector<float>& weights,
                                                 const std::optional<std::any>& user_data) {
    // Starting from the single weight 1 means every early return leaves the channel an identity
    // filter.
    weights.assign(1, 1.0f);
    if (!user_data.has_value()) return 1.0f;
    const auto& options = std::any_cast<const DeresolutionOptions&>(*user_data);
    const float radius = options.radius.at(static_cast<std::size_t>(channel));
    // A NaN or infinite radius would size the table from garbage.
    if (!std::isfinite(radius) || radius <= 0.0f) return 1.0f;
    FastBlur::make_spline_blur_weights(weights, radius);
    // The table is symmetric: as many zero taps at the front as at the back.
    std::size_t zeros = 0;
    while (2 * zeros + 1 < weights.size() && weights[zeros] == 0.0f) ++zeros;
    weights.erase(weights.end() - static_cast<std::ptrdiff_t>(zeros), weights.end());
    weights.erase(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(zeros));
    return 1.0f;
}

} // namespace korvell
