#pragma once

// Plain C++ versions of the stream colour-space curves (gpu/kernels/stream_gamma.h,
// gpu/kernels/stream_log.h), two parameter sets of typical curves, and LUT descriptions of
// colour spaces made from a colour function.

#include "core/states/SpaceDescriptor.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvell::test {

/// Rec. 709 style gamma: linear toe 4.5 below 0.018, 1.099 x^0.45 - 0.099 above.
inline KRVL_GammaParameters rec709_gamma() {
    KRVL_GammaParameters p;
    p.enabled = 1;
    p.base = 0.45f;
    p.lin_side_break = 0.018f;
    p.lin_side_coeff = 4.5f;
    p.lin_side_offset = 0.099f;
    p.lin_side_slope = 1.099f;
    p.gamma_side_break = 0.081f;
    return p;
}

/// A LogC-like log curve: c log10(a x + b) + d above the cut, e x + f below it.
inline KRVL_LogParameters logc_log() {
    KRVL_LogParameters p;
    p.enabled = 1;
    p.base = 10.0f;
    p.log2_base = std::log2(10.0f);
    p.log_side_slope = 0.247190f;
    p.log_side_offset = 0.385537f;
    p.lin_side_slope = 5.555556f;
    p.lin_side_offset = 0.052272f;
    p.lin_side_break = 0.010591f;
    p.linear_slope = 5.367655f;
    p.linear_offset = 0.092809f;
    p.log_side_break = p.linear_slope * p.lin_side_break + p.linear_offset;
    return p;
}

inline float gamma_forward(float x, const KRVL_GammaParameters& p) {
    return x < p.lin_side_break ? x * p.lin_side_coeff : p.lin_side_slope * std::pow(x, p.base) - p.lin_side_offset;
}
inline float gamma_inverse(float x, const KRVL_GammaParameters& p) {
    return x < p.gamma_side_break ? x / p.lin_side_coeff : std::pow((x + p.lin_side_offset) / p.lin_side_slope, 1.0f / p.base);
}
inline float log_forward(float x, const KRVL_LogParameters& p) {
    if (x < p.log_side_break) return (x - p.linear_offset) / p.linear_slope;
    return (std::exp2((x - p.log_side_offset) * p.log2_base / p.log_side_slope) - p.lin_side_offset) / p.lin_side_slope;
}
inline float log_inverse(float x, const KRVL_LogParameters& p) {
    if (x < p.lin_side_break) return p.linear_slope * x + p.linear_offset;
    return std::log2(std::max(FLT_MIN, x * p.lin_side_slope + p.lin_side_offset)) * p.log_side_slope / p.log2_base +
           p.log_side_offset;
}

using colour_function = std::function<std::array<float, 3>(float, float, float)>;

/// An enabled LUT description of n^3 RGBA entries (n >= 2), red fastest: entry i of an axis holds
/// `f` at `low` + (`high` - `low`) i / (n - 1).
inline KRVL_LutParameters lut_part(std::uint32_t n, const colour_function& f, float low = 0.0f, float high = 1.0f) {
    const std::uint64_t floats = std::uint64_t{n} * n * n * 4;
    std::shared_ptr<float[]> data(new float[floats]);
    float* out = data.get();
    const auto at = [&](std::uint32_t i) { return low + (high - low) * static_cast<float>(i) / static_cast<float>(n - 1); };
    for (std::uint32_t b = 0; b < n; ++b)
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t r = 0; r < n; ++r) {
                const auto c = f(at(r), at(g), at(b));
                *out++ = c[0];
                *out++ = c[1];
                *out++ = c[2];
                *out++ = 1.0f;
            }
    KRVL_LutParameters part;
    part.enabled = 1;
    part.size = n;
    part.channels = 4;
    part.data = data;
    part.length = floats;
    return part;
}

} // namespace korvell::test
