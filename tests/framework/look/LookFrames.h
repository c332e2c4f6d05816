#pragma once

// Test frames of the glow and fringe effects: the test card with highlights that glow, and the
// same with the colour fringes of a lens's lateral chromatic aberration.

#include "tests/framework/support/TestCard.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace korvell::test {

/// A bright disc of high_contrast_card: centre and radius in pixels, and its value.
struct Disc {
    float x, y, radius, value;
};

/// The discs of high_contrast_card: a large and a small white one, and a lamp brighter than
/// white, along one row.
inline std::array<Disc, 3> high_contrast_discs(int width, int height) {
    const float h = static_cast<float>(height), w = static_cast<float>(width);
    return {Disc{0.2f * w, 0.55f * h, 0.06f * h, 1.0f}, Disc{0.5f * w, 0.55f * h, 0.025f * h, 1.0f},
            Disc{0.8f * w, 0.55f * h, 0.01f * h, 4.0f}};
}

/// The test card with white discs and a small lamp brighter than white on its dark ground.
inline HostImage high_contrast_card(int width, int height) {
    HostImage card{width, height, test_card(width, height)};
    const auto discs = high_contrast_discs(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const Disc& d : discs) {
                if (std::hypot(static_cast<float>(x) + 0.5f - d.x, static_cast<float>(y) + 0.5f - d.y) > d.radius)
                    continue;
                float* p = &card.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(x)) *
                                        4];
                p[0] = p[1] = p[2] = d.value;
            }
    return card;
}

/// Red drawn slightly larger and blue slightly smaller about the centre, as a lens with lateral
/// chromatic aberration draws them: coloured seams along edges, wider towards the corners.
inline HostImage with_lateral_fringes(const HostImage& image, float spread = 0.006f) {
    HostImage out = image;
    const float cx = 0.5f * static_cast<float>(image.width), cy = 0.5f * static_cast<float>(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float* p = &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) *
                                   4];
            for (int channel : {0, 2}) {
                const float s = channel == 0 ? 1.0f / (1.0f + spread) : 1.0f / (1.0f - spread);
                const float sx = cx + (static_cast<float>(x) + 0.5f - cx) * s,
                            sy = cy + (static_cast<float>(y) + 0.5f - cy) * s;
                p[channel] = image.linear(sx / static_cast<float>(image.width),
                                          sy / static_cast<float>(image.height))[static_cast<std::size_t>(channel)];
            }
        }
    return out;
}

} // namespace korvell::test
