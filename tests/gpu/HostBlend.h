#pragma once

// Plain C++ versions of the blend functions of the kernel source (gpu/kernels/blend.h), written
// from the formulas, to check kernels that blend against.

#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>

namespace korvell::test {

namespace blend_modes {
/// The kernel source's KRVL_BlendingMode numbers.
enum : int { Normal, Luminosity, Color, Mix, Overlay, Min, Max, Add, Subtract };
} // namespace blend_modes

/// Rec.601 luma, the `lum` of the blend functions.
inline float lum3(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

inline std::array<float, 3> clipcolor(std::array<float, 3> c) {
    const float l = lum3(c[0], c[1], c[2]);
    const float n = std::min({c[0], c[1], c[2]});
    const float x = std::max({c[0], c[1], c[2]});
    if (x == n) return c; // a grey has nothing to pull
    if (n < 0.0f && l > n)
        for (float& v : c) v = l + (v - l) * l / (l - n);
    if (x > 1.0f && x > l)
        for (float& v : c) v = l + (v - l) * (1.0f - l) / (x - l);
    return c;
}

inline std::array<float, 3> setlum(std::array<float, 3> c, float l) {
    const float d = l - lum3(c[0], c[1], c[2]);
    for (float& v : c) v += d;
    return clipcolor(c);
}

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// `blend_normal`(base, overlay): the overlay composited over the base by both alphas, every
/// component clamped to [0, 1].
inline rgba blend_normal(const rgba& b, const rgba& c) {
    const float alpha = c[3] + b[3] * (1 - c[3]);
    const float shifted = alpha <= 0 ? alpha + 1 : alpha;
    const float d = shifted == 0 ? 1 : shifted;
    rgba r{};
    for (int k = 0; k < 3; ++k) r[k] = clamp01((c[k] * c[3] + b[k] * b[3] * (1 - c[3])) / d);
    r[3] = clamp01(alpha);
    return r;
}

/// `blend`(base, overlay, mode, opacity): the overlay taken with alpha opacity[3], the result
/// mixed with the base per colour channel by opacity[0..2] clamped to [0, 1].
inline rgba blend(const rgba& b, const rgba& o, int mode, const rgba& opacity) {
    using namespace blend_modes;
    const float a = opacity[3];
    const rgba c{o[0], o[1], o[2], a};
    rgba r{};
    switch (mode) {
    case Normal: r = blend_normal(b, c); break;
    case Luminosity:
    case Color: {
        const std::array<float, 3> brgb{b[0], b[1], b[2]}, crgb{c[0], c[1], c[2]};
        const auto s = mode == Luminosity ? setlum(brgb, lum3(c[0], c[1], c[2])) : setlum(crgb, lum3(b[0], b[1], b[2]));
        for (int k = 0; k < 3; ++k) r[k] = b[k] * (1 - a) + s[static_cast<std::size_t>(k)] * a;
        r[3] = b[3];
        break;
    }
    case Mix: r = mix(b, o, a); break;
    case Overlay:
        for (int k = 0; k < 3; ++k)
            r[k] = 2 * b[k] < b[3] ? 2 * c[k] * b[k] + c[k] * (1 - b[3]) + b[k] * (1 - a)
                                   : a * b[3] - 2 * (b[3] - b[k]) * (a - c[k]) + c[k] * (1 - b[3]) + b[k] * (1 - a);
        r[3] = 1;
        break;
    case Min:
    case Max: {
        rgba m{};
        for (int k = 0; k < 4; ++k) m[k] = mode == Min ? std::min(o[k], b[k]) : std::max(o[k], b[k]);
        r = mix(b, m, a);
        break;
    }
    case Add:
    case Subtract:
        for (int k = 0; k < 3; ++k)
            r[k] = clamp01(b[k] + (clamp01(mode == Add ? b[k] + c[k] : b[k] - c[k]) - b[k]) * a);
        r[3] = 1;
        break;
    default: r = c; break;
    }
    rgba out{};
    for (int k = 0; k < 3; ++k) out[k] = b[k] + (r[k] - b[k]) * clamp01(opacity[k]);
    out[3] = r[3];
    return out;
}

/// One opacity for the mode and the mix.
inline rgba blend(const rgba& base, const rgba& overlay, int mode, float opacity) {
    return blend(base, overlay, mode, rgba{opacity, opacity, opacity, opacity});
}

/// The RGB form: both colours with alpha 1.
inline std::array<float, 3> blend(const std::array<float, 3>& base, const std::array<float, 3>& overlay, int mode,
                                  float opacity) {
    const rgba out = blend(rgba{base[0], base[1], base[2], 1.0f}, rgba{overlay[0], overlay[1], overlay[2], 1.0f}, mode,
                           opacity);
    return {out[0], out[1], out[2]};
}

} // namespace korvell::test
