/*
 * Sets up a UnaryKernel as a per-channel Gaussian blur. Both the row and column weights come from
 * gaussian_weights_function, which reads the radius and accuracy stored as GaussianBlurOptions
 * user data. set_radius replaces only that user data and hands the options back through
 * set_options.
 */
#include "gpu/filters/GaussianBlur.h"

#include "gpu/filters/FastBlur.h"

#include <algorithm>
#include <cmath>

namespace korvell {

namespace {

// Rows and columns get the same function and the same user data, so both passes of a channel use
// identical weights.
UnaryKernel::Options gaussian_options(const std::array<float, 4>& radius, int edge_mode, float accuracy) {
    UnaryKernel::Options options;
    options.row_weights = GaussianBlur::gaussian_weights_function;
    options.column_weights = GaussianBlur::gaussian_weights_function;
    options.user_data = GaussianBlurOptions{radius, accuracy};
    options.amplitude = 1.0f;
    options.edge_mode = edge_mode;
    return options;
}

} // namespace

GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                           const ChannelsTransform& transform, int edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, gaussian_options(radius, edge_mode, accuracy), transform,
                  wait_until_completed, library_path) {}

// Alpha gets radius 0, which gaussian_weights_function turns into an empty table and a scale of 1.
GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, float radius,
                           const ChannelsTransform& transform, int edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : GaussianBlur(command_queue, source, destination, {radius, radius, radius, 0.0f}, transform, edge_mode, accuracy,
                   wait_until_completed, library_path) {}

void GaussianBlur::set_radius(const std::array<float, 4>& radius) {
    Options options = get_options();
    float accuracy = 0.001f;
    // The accuracy is copied out of the existing user data; user data of another type makes
    // any_cast throw std::bad_any_cast.
    if (options.user_data.has_value()) accuracy = std::any_cast<const GaussianBlurOptions&>(*options.user_data).accuracy;
    options.user_data = GaussianBlurOptions{radius, accuracy};
    set_options(options);
}

float GaussianBlur::gaussian_weights_function(int channel, std::vector<float>& weights,
                                              const std::optional<std::any>& user_data) {
    weights.clear();
    if (!user_data.has_value()) return 1.0f;
    const auto& options = std::any_cast<const GaussianBlurOptions&>(*user_data);
    float r = options.radius.at(static_cast<std::size_t>(channel));
    // Negative and non-finite radii would never stop halving or size the table from garbage.
    if (!std::isfinite(r) || r <= 0.0f) return 1.0f;
    float c = 1.0f;
    // The radius is halved until one pass can convolve it, and the plane factor doubles each time:
    // radius 40 becomes 20, then 10, with c = 4, so the function returns 0.25. A radius of exactly
    // 17 is not halved.
    while (r > static_cast<float>(FastBlur::pass_limit)) {
        r *= 0.5f;
        c *= 2.0f;
    }
    const float sigma = 0.5f * r;
    // An accuracy outside (0, 1) has no smallest weight to keep: the default applies.
    const float accuracy = options.accuracy > 0.0f && options.accuracy < 1.0f ? options.accuracy : 0.001f;
    // p is the distance at which the Gaussian falls to accuracy times its peak, and q is a floor
    // of about four sigma. With radius 10 and accuracy 0.001, sigma 5 gives p = ceil(3.717 x 5) +
    // 1 = 20 and q = 4 x 6 - 1 = 23.
    const int p = static_cast<int>(std::ceil(std::sqrt(-2.0f * std::log(accuracy)) * sigma)) + 1;
    const int q = 4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1;
    // Or-ing with 1 makes the count odd, so the centre at count / 2 falls on a tap: 23 stays 23,
    // and 20 would become 21.
    int n = std::max(p, q) | 1;
    if (n < 4) n = 3;
    FastBlur::make_gaussian_blur_weights(weights, n, sigma);
    return 1.0f / c;
}

} // namespace korvell
