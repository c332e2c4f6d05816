/*
 * Sizes each channel plane from the image size and that channel's factor, rounded down in single
 * precision; a channel index outside 0..3 throws through std::array::at.
 */
#include "gpu/channels/ChannelsDesc.h"

#include <cmath>

namespace korvell {

namespace {
// Single-precision products, as the planes were always sized.
std::size_t scaled(std::size_t length, float factor) {
    const float product = static_cast<float>(length) * factor;
    // A width of 1921 with factor 0.5 gives 960.5, so 960; a product of zero, below zero or NaN
    // gives 0.
    return product > 0.0f ? static_cast<std::size_t>(std::floor(product)) : 0;
}
} // namespace

std::size_t ChannelsDesc::plane_width(std::size_t channel) const { return scaled(width, scale.at(channel).horizontal); }

std::size_t ChannelsDesc::plane_height(std::size_t channel) const { return scaled(height, scale.at(channel).vertical); }

} // namespace korvell
