/*
 * Converts sRGB-encoded colours to CIE XYZ, scaled so a Y of 100 is white, and on to CIE Lab, and
 * back again. rgb_to_lab linearises each channel, applies the forward matrix and then the Lab
 * cube-root curve. lab_to_rgb undoes the same steps in reverse. Only the trip back to RGB clamps,
 * in xyz_to_rgb.
 */
#pragma once

// Plain C++ versions of the kernel colour conversions (framework/shaders/shared/ColorUtils.h).

#include <algorithm>
#include <array>
#include <cmath>

namespace korvell::test {

using rgb = std::array<float, 3>;

inline float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float linear_to_srgb(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

inline rgb rgb_to_xyz(const rgb& c) {
    const float r = srgb_to_linear(c[0]), g = srgb_to_linear(c[1]), b = srgb_to_linear(c[2]);
    return {41.24f * r + 35.76f * g + 18.05f * b, 21.26f * r + 71.52f * g + 7.22f * b,
            1.93f * r + 11.92f * g + 95.05f * b};
}

inline rgb xyz_to_lab(const rgb& xyz) {
    // Below the threshold the cube root is replaced by a straight segment, so tiny XYZ values map
    // linearly.
    const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    const float fx = f(xyz[0] / 95.047f), fy = f(xyz[1] / 100.0f), fz = f(xyz[2] / 108.883f);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

inline rgb lab_to_xyz(const rgb& lab) {
    const float fy = (lab[0] + 16.0f) / 116.0f, fx = lab[1] / 500.0f + fy, fz = fy - lab[2] / 200.0f;
    // Tests the cube of f, so its branch mirrors the threshold used by xyz_to_lab.
    const auto g = [](float f) { return f * f * f > 0.008856f ? f * f * f : (f - 16.0f / 116.0f) / 7.787f; };
    return {g(fx) * 95.047f, g(fy) * 100.0f, g(fz) * 108.883f};
}

inline rgb xyz_to_rgb(const rgb& xyz) {
    const float x = xyz[0] / 100.0f, y = xyz[1] / 100.0f, z = xyz[2] / 100.0f;
    const rgb linear{3.2406f * x - 1.5372f * y - 0.4986f * z, -0.9689f * x + 1.8758f * y + 0.0415f * z,
                     0.0557f * x - 0.2040f * y + 1.0570f * z};
    rgb out{};
    // Out-of-gamut Lab values land on 0 or 1 per channel, so they do not survive a round trip.
    for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = std::clamp(linear_to_srgb(linear[static_cast<std::size_t>(i)]), 0.0f, 1.0f);
    return out;
}

inline rgb rgb_to_lab(const rgb& c) { return xyz_to_lab(rgb_to_xyz(c)); }
inline rgb lab_to_rgb(const rgb& lab) { return xyz_to_rgb(lab_to_xyz(lab)); }

} // namespace korvell::test
