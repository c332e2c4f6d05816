#pragma once

// A synthetic test frame for before/after pictures of the film-look effects: a grid on a mid-grey
// field, a row of saturated colour patches, a row of skin-like tones and a grey ramp from black
// to white along the bottom. Display-referred RGBA floats in [0, 1], alpha 1.

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korvell::test {

inline std::vector<float> make_test_card(std::size_t width, std::size_t height) {
    using colour = std::array<float, 3>;
    static constexpr colour patches[] = {{0.8f, 0.1f, 0.1f}, {0.1f, 0.7f, 0.15f}, {0.1f, 0.2f, 0.8f},
                                         {0.1f, 0.75f, 0.8f}, {0.8f, 0.15f, 0.75f}, {0.85f, 0.8f, 0.1f}};
    static constexpr colour skins[] = {{0.95f, 0.8f, 0.7f}, {0.87f, 0.67f, 0.55f}, {0.76f, 0.55f, 0.42f},
                                       {0.6f, 0.4f, 0.3f},  {0.45f, 0.3f, 0.22f},  {0.3f, 0.2f, 0.15f}};
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cell = std::floor(h / 12.0f);
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            colour c{0.45f, 0.45f, 0.45f};
            const bool line = std::fmod(static_cast<float>(x), cell) < 1.0f || std::fmod(static_cast<float>(y), cell) < 1.0f;
            if (line) c = {0.85f, 0.85f, 0.85f};
            const std::size_t column = static_cast<std::size_t>((u - 0.1f) / 0.8f * 6.0f);
            const bool inside = u >= 0.1f && u < 0.9f && std::fmod((u - 0.1f) / 0.8f * 6.0f, 1.0f) < 0.85f;
            if (inside && v >= 0.2f && v < 0.38f) c = patches[column];
            if (inside && v >= 0.45f && v < 0.63f) c = skins[column];
            if (v >= 0.75f && v < 0.9f) c = {u, u, u};
            float* p = &pixels[(y * width + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 1.0f;
        }
    return pixels;
}

} // namespace korvell::test
