#pragma once

#include <array>

namespace korvell {

/// The user data of a GaussianBlur.
struct GaussianBlurOptions {
    /// Per channel, in pixels; 0 leaves the channel unfiltered.
    std::array<float, 4> radius{};
    /// The relative size of the smallest weight kept.
    float accuracy = 0.001f;
};

} // namespace korvell
