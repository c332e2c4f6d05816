#pragma once

// Plain C++ versions of the monitor kernels (overlay composite, false colours, clipping colours),
// written from their formulas, for the tests and the CPU reference of the benchmarks.

#include "tests/gpu/HostBlend.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvell::test {

/// The false-colour palette, 16 entries from dark violet to red.
inline constexpr std::array<std::array<float, 3>, 16> false_palette{{{0.28f, 0.16f, 0.31f},
                                                                     {0.16f, 0.36f, 0.53f},
                                                                     {0.22f, 0.48f, 0.61f},
                                                                     {0.30f, 0.59f, 0.65f},
                                                                     {0.42f, 0.60f, 0.63f},
                                                                     {0.51f, 0.55f, 0.48f},
                                                                     {0.48f, 0.70f, 0.35f},
                                                                     {0.59f, 0.64f, 0.59f},
                                                                     {0.84f, 0.53f, 0.50f},
                                                                     {0.87f, 0.66f, 0.64f},
                                                                     {0.85f, 0.86f, 0.78f},
                                                                     {0.95f, 0.93f, 0.52f},
                                                                     {1.00f, 0.97f, 0.33f},
                                                                     {0.95f, 0.65f, 0.23f},
                                                                     {0.93f, 0.27f, 0.18f},
                                                                     {0.80f, 0.10f, 0.05f}}};

/// Rec.709 luminance, the false-colour monitor's.
inline float luminance709(const rgba& c) { return 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2]; }

/// The palette index of a luminance; (int) truncates, and a luminance beyond int saturates.
inline int false_color_index(float luminance) {
    const float scaled = luminance * 15.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 15.0f ? 15 : static_cast<int>(scaled);
}

/// The false colour of a pixel; nothing when its luminance lies so close to a zone boundary that
/// the device's rounding may pick either side.
inline std::optional<rgba> false_color(const rgba& c) {
    const float scaled = luminance709(c) * 15.0f;
    if (std::fabs(scaled - std::round(scaled)) < 1e-4f) return std::nullopt;
    const auto& p = false_palette[static_cast<std::size_t>(false_color_index(luminance709(c)))];
    return rgba{p[0], p[1], p[2], c[3]};
}

/// The clipping monitor: Rec.601 luma at or below low blue, else at or above high red.
inline rgba clipping_color(const rgba& c, float low, float high) {
    const float l = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    if (l <= low) return {0.0f, 0.0f, 1.0f, c[3]};
    if (l >= high) return {1.0f, 0.0f, 0.0f, c[3]};
    return c;
}

/// "kernel_overlay_image" at pixel (x, y) of a base of the overlay kernel's destination size:
/// the fitted picture's texel at (x, y) - offset (truncated), mirrored within the picture,
/// mixed in by its alpha, then the normal blend at `opacity`.
inline rgba overlay_composite(const rgba& base, const HostImage& fitted, float offset_x, float offset_y, bool h_flip,
                              bool v_flip, float opacity, int x, int y) {
    int cx = x - static_cast<int>(offset_x), cy = y - static_cast<int>(offset_y);
    rgba o{0.0f, 0.0f, 0.0f, 0.0f};
    if (cx >= 0 && cy >= 0 && cx < fitted.width && cy < fitted.height) {
        if (h_flip) cx = fitted.width - 1 - cx;
        if (v_flip) cy = fitted.height - 1 - cy;
        o = fitted.at(cx, cy);
    }
    return blend(base, mix(base, o, o[3]), blend_modes::Normal, opacity);
}

} // namespace korvell::test
