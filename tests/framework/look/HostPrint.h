/*
 * Float reference versions of a print transfer. An exposure solver interpolates between seven
 * curves a * v^b + c picked by whole stops, and a contrast solver bends values about 0.5. node
 * runs both per channel, then pushes channels toward or away from the brightest one. Four fixed
 * tables hold the curves, chosen by the emulation flag and by model, and node clamps to [0, 1]
 * after each step.
 */
#pragma once

// Plain C++ versions of the print solvers and the print LUT node
// (framework/shaders/shared/PrintExposure.h, PrintContrast.h, FilmPrint.h), in the same
// single-precision steps, to check kernel results against.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace korvell::test::print {

struct curve {
    float a, b, c;
};
using table = std::array<curve, 7>;

inline const table contrast_emulation{{{0.6838f, 3.058f, 0.02276f},
                                       {0.8579f, 2.281f, 0.02686f},
                                       {0.9322f, 1.593f, 0.02472f},
                                       {0.9869f, 1.0f, 0.004725f},
                                       {1.027f, 0.6384f, -0.03297f},
                                       {1.066f, 0.4477f, -0.07084f},
                                       {1.22f, 0.2479f, -0.2258f}}};
inline const table normal_emulation{{{0.9647f, 2.609f, 0.02078f},
                                     {0.9676f, 2.007f, 0.01665f},
                                     {0.9751f, 1.532f, 0.01114f},
                                     {1.0f, 1.0f, 0.0f},
                                     {0.9958f, 0.7448f, -0.002207f},
                                     {1.024f, 0.485f, -0.03509f},
                                     {1.169f, 0.2702f, -0.174f}}};
inline const table contrast_full{{{0.6503f, 2.619f, 0.0f},
                                  {0.8853f, 2.148f, 0.0f},
                                  {0.9461f, 1.489f, 0.0f},
                                  {1.0f, 1.0f, 0.0f},
                                  {0.999f, 0.6845f, 0.0f},
                                  {1.004f, 0.5129f, 0.0f},
                                  {1.012f, 0.3574f, 0.0f}}};
inline const table normal_full{{{0.9832f, 2.505f, 0.0f},
                                {0.9814f, 1.934f, 0.0f},
                                {0.9838f, 1.489f, 0.0f},
                                {1.0f, 1.0f, 0.0f},
                                {0.9939f, 0.7486f, 0.0f},
                                {0.9923f, 0.5206f, 0.0f},
                                {1.008f, 0.365f, 0.0f}}};

// Only model 100 selects the contrast tables; any other value gets the normal ones.
inline const table& table_of(bool emulation, std::int32_t model) {
    if (model == 100) return emulation ? contrast_emulation : contrast_full;
    return emulation ? normal_emulation : normal_full;
}

inline float curve_value(const curve& k, float v) { return k.a * std::pow(v, k.b) + k.c; }

/// The exposure solver; rows outside the table read its end rows.
inline float exposure(float v, float stops, bool emulation, std::int32_t model) {
    const table& t = table_of(emulation, model);
    // Row 3 is zero stops, rows are clamped to 0..6, and next is the neighbouring row on the side
    // of the sign. Example: stops 1.25 gives rows 4 and 5 with ffra 0.75, so the result is 0.75 of
    // row 4 plus 0.25 of row 5. Stops -1.25 uses rows 2 and 1, and 3.5 reads row 6 twice.
    const int index = static_cast<int>(std::clamp(std::trunc(stops) + 3.0f, 0.0f, 6.0f));
    const int next = std::clamp(stops >= 0.0f ? index + 1 : index - 1, 0, 6);
    const float magnitude = std::fabs(stops);
    const float ffra = 1.0f - (magnitude - std::floor(magnitude));
    const float y1 = curve_value(t[static_cast<std::size_t>(index)], v);
    const float y2 = curve_value(t[static_cast<std::size_t>(next)], v);
    float result = y2 + (y1 - y2) * ffra;
    if (emulation) result = result * (1.0f - 0.11403f) + 0.0516f;
    return result;
}

/// The contrast solver, `contrast` as given to it (positive values are doubled here); a density
/// of 0 or less counts as 0.001, and the power bases are held at 0 or more.
inline float contrast(float v, float contrast, float density) {
    // Contrast 0 gives t == v below, so v passes unchanged apart from the clamp; negative values
    // take the softening branch.
    const float k = contrast > 0.0f ? 2.0f * contrast : contrast;
    const float exponent = 1.0f / std::max(density, 1.0e-3f);
    float result = 0.0f;
    if (k >= 0.0f) {
        const float t = (v - 0.5f) * (k + 1.0f) + 0.5f;
        // The pull toward t is weighted by v^exponent for darks and (1 - v)^exponent for lights,
        // which holds both ends fixed. Example: v 0.25, contrast 0.5 (k 1) and density 4 give t 0,
        // weight 0.707 and result ≈ 0.073.
        result = v + (t - v) * (t < 0.5f ? std::pow(std::max(v, 0.0f), exponent) : std::pow(std::max(1.0f - v, 0.0f), exponent));
    } else {
        const float r = (std::pow(std::max(v, 0.0f), exponent) - k) / (1.0f - 2.0f * k);
        result = v + (r - v) * std::fabs(k);
    }
    return std::clamp(result, 0.0f, 1.0f);
}

struct settings {
    float exposure = 0.0f;
    bool emulation = false;
    float contrast = 0.0f;
    float density = 4.0f;
    float color_density = 0.0f;
    std::int32_t model = 200;
};

/// One node of the print LUT: exposure, clamp, contrast, colour density.
inline std::array<float, 3> node(std::array<float, 3> rgb, const settings& s) {
    for (auto& c : rgb) c = std::clamp(exposure(c, s.exposure, s.emulation, s.model), 0.0f, 1.0f);
    for (auto& c : rgb) c = contrast(c, s.contrast, s.density);
    const float l = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
    const float m = std::max({rgb[0], rgb[1], rgb[2]});
    // The weight grows with how far the brightest channel lies above the luma. A positive
    // color_density makes amount negative and pushes the other channels away from that channel.
    // Example: (0.8, 0.4, 0.4) with color_density 1 gives amount ≈ -0.28, so green and blue become
    // ≈ 0.288.
    const float amount = (m - l) * -s.color_density;
    for (auto& c : rgb) c = std::clamp(c + (m - c) * amount, 0.0f, 1.0f);
    return rgb;
}

} // namespace korvell::test::print
