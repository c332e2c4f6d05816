/*
 * Float reference versions of per-pixel tone steps. A temperature and tint white balance applies
 * gains between two fixed matrices. A film compression mixes a power-curved highlight copy back in
 * by a luma-driven opacity. An expand stretches values between a black and a white point, and a
 * saturation step mixes toward grey. A colour head lifts channels by three dye filters and then
 * tones three luma bands. The helpers at the top feed the later functions, and no function keeps
 * state.
 */
#pragma once

// Plain C++ versions of the tone kernels of the film look (white balance, film compression,
// expand, saturation, colour head), written step by step from their formulas, for the tests
// and for the CPU reference of the benchmarks.

#include "tests/gpu/HostBlend.h"
#include "tests/gpu/HostColor.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvell::test {

inline rgb mat_mul(const std::array<rgb, 3>& m, const rgb& v) {
    rgb out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

inline rgb white_balance_gains(float temperature, float tint) {
    const float x = 0.31271f - temperature * (temperature < 0.0f ? 0.1f : 0.05f);
    const float y = 2.87f * x - 3.0f * x * x - 0.27509507f + 0.05f * tint;
    const float wx = x / y, wz = (1.0f - x - y) / y;
    const float l = 0.7328f * wx + 0.4296f - 0.1624f * wz;
    const float m = -0.7036f * wx + 1.6975f + 0.0061f * wz;
    const float s = 0.0030f * wx + 0.0136f + 0.9834f * wz;
    return {0.949237f / l, 1.03542f / m, 1.08728f / s};
}

// The colour goes through to_lms, each component is scaled by its gain, and to_rgb brings it back.
// Every channel is then clamped to [0, 1], so results past the range are cut rather than kept.
inline rgb source_white_balance(const rgb& c, float temperature, float tint) {
    static const std::array<rgb, 3> to_lms{rgb{0.390405f, 0.549941f, 0.00892632f},
                                           rgb{0.0708416f, 0.963172f, 0.00135775f},
                                           rgb{0.0231082f, 0.128021f, 0.936245f}};
    static const std::array<rgb, 3> to_rgb{rgb{2.85847f, -1.62879f, -0.0248910f},
                                           rgb{-0.210182f, 1.15820f, 0.000324281f},
                                           rgb{-0.0418120f, -0.118169f, 1.06867f}};
    const rgb gains = white_balance_gains(temperature, tint);
    rgb lms = mat_mul(to_lms, c);
    for (std::size_t k = 0; k < 3; ++k) lms[k] *= gains[k];
    rgb out = mat_mul(to_rgb, lms);
    for (float& v : out) v = clamp01(v);
    return out;
}

inline rgb rgb_of(const rgba& c) { return {c[0], c[1], c[2]}; }
inline rgba with_alpha(const rgb& c, float alpha) { return {c[0], c[1], c[2], alpha}; }

inline rgb mix3(const rgb& a, const rgb& b, const rgb& t) {
    rgb out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * t[k];
    return out;
}
inline rgb mix3(const rgb& a, const rgb& b, float t) { return mix3(a, b, rgb{t, t, t}); }
inline rgb clamp3(rgb c) {
    for (float& v : c) v = clamp01(v);
    return c;
}

inline float smoothstep01(float x) {
    const float t = clamp01(x);
    return t * t * (3.0f - 2.0f * t);
}

/// exp(-0.5 ((luma - mu) / width)^2), the tonal band weight.
inline float split_weight(float luma, float mu, float width) {
    const float d = (luma - mu) / width;
    return std::exp(-0.5f * d * d);
}

/// Film compression, with a negative component's power base taken as 0.
inline rgba film_compression(const rgba& color, float tone, float threshold, float white_point, float saturation) {
    const rgb c = rgb_of(color);
    const float luma = 0.2125f * clamp01(1 - c[0]) + 0.7154f * clamp01(1 - c[1]) + 0.0721f * clamp01(1 - c[2]);
    const float luma2 = 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2];
    const float t2 = threshold * threshold;
    // The band weight peaks where 1 - 1.5 luma^2 meets 1.6 - threshold^2, and it widens as
    // threshold grows. Example: threshold 0 and white input (luma 0) give d = -1.5, weight
    // exp(-1.125) ≈ 0.325 and opacity ≈ 0.248.
    const float opacity = smoothstep01(split_weight(1 - 1.5f * luma * luma, 1.6f - t2, 0.4f + t2));
    const float wp = white_point == 0.0f ? 0.000001f : white_point;
    rgba h{0, 0, 0, 1};
    // For c >= 0 each channel becomes c^(1 + 3.5 tone), clamped, divided by the white point and
    // clamped again, so tone 0 only clamps. The max with 0 keeps the base of pow non-negative.
    for (std::size_t k = 0; k < 3; ++k)
        h[k] = clamp01(clamp01(c[k] * std::pow(std::max(c[k], 0.0f), 3.5f * tone)) / wp);
    const rgba by_luminosity = blend(color, h, blend_modes::Luminosity, luma2);
    const rgba by_colour = blend(color, h, blend_modes::Normal, luma2);
    const rgb highlights = mix3(rgb_of(by_luminosity), rgb_of(by_colour), saturation);
    return with_alpha(mix3(c, highlights, clamp01(opacity)), 1.0f);
}

/// Expand; equal points stretch to a step at the black point (1 from it up).
inline rgba expand(const rgba& in, float black, float white, float impact, int mode) {
    rgba stretched{};
    // Alpha is stretched too but is then replaced by in[3]. Example: black 0.2 and white 0.6 map
    // 0.4 to 0.5. With black == white == 0.3, 0.3 maps to 1 and 0.29 to 0.
    for (std::size_t k = 0; k < 4; ++k)
        stretched[k] = white == black ? (in[k] >= black ? 1.0f : 0.0f) : clamp01((in[k] - black) / (white - black));
    const rgba out = blend(in, stretched, mode, impact);
    return {out[0], out[1], out[2], in[3]};
}

inline rgba saturation(const rgba& in, float level, float amount) {
    const float grey = lum3(in[0], in[1], in[2]);
    const rgb base = mix3(rgb{grey, grey, grey}, rgb_of(in), level);
    const rgba out = blend(with_alpha(base, 1.0f), in, blend_modes::Normal, amount);
    return {out[0], out[1], out[2], 1.0f};
}

struct color_head_settings {
    float yellow = 0, magenta = 0, cyan = 0;
    float compensation = 1, preserve_exposure = 1;
    float shadows = 0, midtones = 0, highlights = 0;
    float opacity = 1;
    int blending = blend_modes::Normal;
};

/// The colour head as its steps read: four Lab conversions and the input's L* each time it is
/// used, three white balances. `mask`: the gate mask's colour at the pixel, none for a 1 x 1 mask.
inline rgba color_head(const rgba& color, const color_head_settings& s, const std::optional<rgb>& mask = {}) {
    const rgb c = rgb_of(color);
    const auto filter = [](const rgb& dye, float amount) {
        return rgb{(1 - dye[0] / 255) * amount, (1 - dye[1] / 255) * amount, (1 - dye[2] / 255) * amount};
    };
    const rgb cyan = filter({29, 203, 234}, s.cyan), magenta = filter({227, 24, 227}, s.magenta),
              yellow = filter({249, 227, 28}, s.yellow);
    rgb result{};
    // The filters act on the inverted colour, so result = c + (cyan + magenta + yellow) / 3 per
    // channel, with no clamp. Example: cyan 1 alone lifts a red of 0.5 by (1 - 29/255) / 3 ≈
    // 0.295, to ≈ 0.795.
    for (std::size_t k = 0; k < 3; ++k) result[k] = 1 - ((1 - c[k]) - (cyan[k] + magenta[k] + yellow[k]) / 3);

    const auto preserve = [&](const rgb& v) {
        rgb lab = rgb_to_lab(v);
        lab[0] = lab[0] + (rgb_to_lab(c)[0] - lab[0]) * s.preserve_exposure;
        return mix3(v, lab_to_rgb(lab), s.compensation);
    };
    result = preserve(result);
    result = blend(c, result, s.blending, 1.0f);

    const float luma = 0.2125f * result[0] + 0.7154f * result[1] + 0.0721f * result[2];
    const float shadows = split_weight(luma, -0.05f, 0.3f), midtones = split_weight(luma, 0.5f, 0.2f),
                highlights = split_weight(luma, 1.0f, 0.2f);
    // Every band's white balance starts from the same result, not from the running toning. The
    // layers are applied midtones, then shadows, then highlights, with a clamp after each, and
    // tint is always 0.
    rgb toning = clamp3(mix3(result, source_white_balance(result, s.midtones, 0), midtones));
    toning = clamp3(mix3(toning, source_white_balance(result, s.shadows, 0), shadows));
    toning = clamp3(mix3(toning, source_white_balance(result, s.highlights, 0), highlights));
    toning = preserve(toning);
    if (mask) toning = mix3(c, toning, *mask);
    return with_alpha(blend(c, toning, s.blending, s.opacity), color[3]);
}

} // namespace korvell::test
