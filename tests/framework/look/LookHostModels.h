/*
 * Float reference versions of the per-pixel steps of chromatic-aberration reduction, halation,
 * bloom and the mixer that combines them. GLSL-style helpers and a branch-free HSV pair come first
 * and are used throughout. The CA functions turn a source, an edge or path value and an average
 * into a defringed colour. halation_layer and glow_blender take layers that are already blurred
 * and return either the composited colour or, in mask mode, only the added light.
 * halation_bloom_mix then picks or sums such outputs according to its flags.
 */
#pragma once

// Plain C++ versions of the per-pixel kernel functions of the chromatic-aberration reduction,
// halation, bloom and the halation-bloom mixer, in the kernels' single-precision steps: the
// expectations of the kernel tests and the per-pixel parts of the CPU equivalents of the
// benchmarks.

#include "tests/gpu/HostColor.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvell::test::look {

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float luma(const rgba& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline float step(float edge, float x) { return x >= edge ? 1.0f : 0.0f; }
inline float fract(float v) { return v - std::floor(v); }

/// The colour of `image` at destination texel (x, y) of a width x height grid (sampled_color).
inline rgba sample(const HostImage& image, int width, int height, int x, int y) {
    if (image.width == width && image.height == height) return image.at(x, y);
    return bilinear(image, mapped(x, width, image.width), mapped(y, height, image.height));
}

/// The gate-mask convention: a mask weighs only when wider and taller than 1 pixel.
inline bool is_mask(const HostImage& mask) { return mask.width > 1 && mask.height > 1; }

// Colour conversions of the kernels (ColorUtils.h): HSV in its branch-free form.
inline rgb rgb_to_hsv(const rgb& c) {
    // s1 picks the larger of blue and green, and s2 the larger of that and red, so q[0] is the max
    // and d the range. The 1e-10 term keeps grey and black finite, giving them hue 0 and
    // saturation 0. Example: red (1, 0, 0) gives (0, 1, 1).
    const float kx = 0.0f, ky = -1.0f / 3.0f, kz = 2.0f / 3.0f, kw = -1.0f;
    const float s1 = step(c[2], c[1]);
    const float p[4] = {lerp(c[2], c[1], s1), lerp(c[1], c[2], s1), lerp(kw, kx, s1), lerp(kz, ky, s1)};
    const float s2 = step(p[0], c[0]);
    const float q[4] = {lerp(p[0], c[0], s2), p[1], lerp(p[3], p[2], s2), lerp(c[0], p[0], s2)};
    const float d = q[0] - std::fmin(q[3], q[1]);
    const float e = 1.0e-10f;
    return {std::fabs(q[2] + (q[3] - q[1]) / (6.0f * d + e)), d / (q[0] + e), q[0]};
}

inline rgb hsv_to_rgb(const rgb& c) {
    const float k[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each channel's ramp uses the hue shifted by 1, 2/3 and 1/3. Saturation mixes from 1 to
        // the ramp and value scales the result, so (0, 1, 1) gives (1, 0, 0).
        const float p = std::fabs(fract(c[0] + k[i]) * 6.0f - 3.0f);
        out[i] = c[2] * lerp(1.0f, clamp01(p - 1.0f), c[1]);
    }
    return out;
}

inline rgb rgb_of(const rgba& c) { return {c[0], c[1], c[2]}; }
inline rgba with_alpha(const rgb& c, float alpha) { return {c[0], c[1], c[2], alpha}; }

// Chromatic-aberration reduction (CAReduction.h).
inline float ca_reduction_impact(const rgba& source, const rgba& path, float amount) {
    // The damping factor 1 - 0.7 hue^3 is 1 at hue 0 and 0.3 at hue 1. Example: amount 0.5, hue 0
    // and a strongest path channel of 0.8 give 0.8.
    const float h = rgb_to_hsv(rgb_of(source))[0];
    return std::fmax(std::fmax(path[0], path[1]), path[2]) * clamp01(2.0f * amount * clamp01(1.0f - 0.7f * h * h * h));
}

inline rgba ca_reduction_color(const rgba& source) {
    rgb hsv = rgb_to_hsv(rgb_of(source));
    // lx rises over hue 0..0.25, so hues past 0.25 turn fully into the luma grey, while hue 0
    // keeps the hue-0 colour.
    const float lx = clamp01(4.0f * hsv[0]);
    hsv[0] = 0.0f;
    const rgb hued = hsv_to_rgb(hsv);
    const float grey = luma(source);
    return {lerp(hued[0], grey, lx), lerp(hued[1], grey, lx), lerp(hued[2], grey, lx), source[3]};
}

inline rgba ca_overlay(const rgba& src, const rgba& edge, const rgba& highlights, float amount, float details) {
    const float luminance = luma(highlights);
    const float luminance_path = edge[0] + edge[1] + edge[2];
    const float threshold = smoothstep(0.5f, 1.0f, luminance);
    // threshold_invert is 0 below luminance 0.5 and at luminance 1, and 0.75 at luminance 0.75.
    // The path therefore counts only in bright highlights that are not at full luminance.
    const float threshold_invert = threshold * (1.0f - (threshold - smoothstep(0.0f, 0.2f, 1.0f - luminance)));
    const float v = smoothstep(0.2f, 1.0f, luminance_path) * threshold_invert;
    const rgba path{v, v, v, edge[3]};
    const rgba defringed = ca_reduction_color(src);
    const float m = ca_reduction_impact(src, path, amount);
    rgba out{};
    // Only channels that the defringe lowers show up: the drop is scaled by details * 8, and
    // negative values ease to 0.
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = smoothstep(0.0f, 1.0f, (src[k] - lerp(src[k], defringed[k], m)) * details * 8.0f);
    out[3] = src[3];
    return out;
}

inline rgba ca_reduction(const rgba& src, const rgba& path, const rgba& average) {
    // m ramps over 0.5..1 of the weighted path sum. It pulls a* and b* toward the average's, while
    // L* stays the source's.
    const float m = smoothstep(0.5f, 1.0f, 1.1f * path[0] + 0.8f * path[1] + 1.1f * path[2]);
    rgb lab = rgb_to_lab(rgb_of(src));
    const rgb lab_average = rgb_to_lab(rgb_of(average));
    lab[1] = lerp(lab[1], lab_average[1], m);
    lab[2] = lerp(lab[2], lab_average[2], m);
    return with_alpha(lab_to_rgb(lab), src[3]);
}

inline rgba saturation_mix(const rgba& src, const rgba& average) {
    const rgb s = rgb_to_lab(rgb_of(src)), a = rgb_to_lab(rgb_of(average));
    return with_alpha(lab_to_rgb({s[0], a[1], a[2]}), src[3]);
}

// Halation (FilmHalation.h, ExposureThreshold.h).
inline float upper_edge(float lower, float upper) { return std::fmax(upper, lower + 1.0e-4f); }

inline rgba halation_mask(const rgba& c, float low, float high) {
    const float lower = clamp01(low), upper = upper_edge(lower, clamp01(high));
    rgba out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = 1.0f - smoothstep(lower, upper, c[k]);
    out[3] = c[3];
    return out;
}

inline rgba halation_contrast(const rgba& c, float low) {
    rgba out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = smoothstep(low, upper_edge(low, 1.0f), c[k]);
    out[3] = c[3];
    return out;
}

struct LayerArgs {
    bool mask_mode = false;
    float impact = 0.8f;
    float scattering = 0.225f;
    float scattering_amp = 0.5f;
    float defringe = 0.0f;
};

/// `gate` is the gate mask's colour at the pixel, or nothing without a mask.
inline rgba halation_layer(const rgba& in, const rgba& r, const rgba& h, const rgba& hm, const LayerArgs& args,
                           const rgba* gate = nullptr) {
    const float m = luma(hm);
    rgba a{};
    // a is the light that r and h add above the input. Red is raised to 1.2 times itself but at
    // least green, and green is capped at 0.892 of that red.
    for (std::size_t k = 0; k < 4; ++k) a[k] = clamp01(std::fmax(std::fmax(r[k], h[k]), in[k]) - in[k]);
    a[0] = clamp01(std::fmax(1.2f * a[0], a[1]));
    a[1] = std::fmin(0.892f * a[0], a[1]);
    // The default scattering of 0.225 gives (1.87 - 0.125) / 1.2 ≈ 1.454.
    const float exponent = (1.87f - args.scattering / 1.8f) / 1.2f;
    rgba result{};
    for (std::size_t k = 0; k < 4; ++k) {
        a[k] = clamp01(std::pow(a[k], exponent));
        result[k] = lerp(in[k], in[k] + a[k], m);
    }
    // lerp(l, 0, 1 - scattering) equals l * scattering. The gamma bends that sm weights are then
    // kept in proportion to red^2.4, so they act mostly where red is bright.
    const float l = 0.631f * in[0] + 0.1845f * in[1] + 0.1845f * in[2];
    const float sm = lerp(l, 0.0f, 1.0f - args.scattering);
    const rgba t = result;
    const float red = std::pow(std::fmax(result[0], 0.0f), 2.4f);
    result[0] = lerp(result[0], clamp01(std::pow(std::fmax(result[0], 0.0f), 0.20f * args.scattering_amp)), sm);
    result[1] = lerp(result[1], clamp01(std::pow(std::fmax(result[1], 0.0f), 0.95f)), sm);
    result[2] = lerp(result[2], clamp01(std::pow(std::fmax(result[2], 0.0f), 1.1f)), sm);
    for (std::size_t k = 0; k < 4; ++k) result[k] = lerp(t[k], result[k], red);
    rgba f{};
    for (std::size_t k = 0; k < 4; ++k) f[k] = clamp01(result[k] - in[k]);
    // Green's added light scales with red's: no red addition gives no green, and full red keeps
    // the green.
    f[1] = lerp(0.732f * std::fmin(f[0], f[1]), f[1], f[0]);
    // The gate scales only the added light, alpha included, before it is added back.
    if (gate)
        for (std::size_t k = 0; k < 4; ++k) f[k] *= (*gate)[k];
    for (std::size_t k = 0; k < 4; ++k) result[k] = in[k] + f[k];
    if (args.defringe > 0.0f) result[2] = lerp(result[2], 0.0f, args.defringe * f[0]);
    // In mask mode the output is the clamped difference from the input rather than the colour.
    for (std::size_t k = 0; k < 4; ++k) {
        result[k] = lerp(in[k], result[k], args.impact);
        if (args.mask_mode) result[k] = clamp01(result[k] - in[k]);
    }
    result[3] = in[3];
    return result;
}

inline rgba exposure_threshold_mask(const rgba& c, float threshold, float low, float high, bool inverse) {
    const float y = luma(c);
    // inverse makes the ramp act on shadows instead. Example: threshold 0.5, low 0.1 and high 0.2
    // ramp from level 0.4 to 0.7; alpha is always 1.
    const float level = inverse ? clamp01(1.0f - y) : clamp01(y);
    const float lower = clamp01(threshold - low);
    const float v = smoothstep(lower, upper_edge(lower, clamp01(threshold + high)), level);
    return {v, v, v, 1.0f};
}

// Bloom (FilmBloom145.h).
inline rgba glow_upper_threshold(const rgba& c, float upper, float falloff) {
    // Pixels at or above upper keep their full value, and the rest are scaled by 1 - falloff.
    const float a = step(upper, luma(c));
    const float k = lerp(clamp01(4.0f * a), 1.0f, 1.0f - falloff);
    return {c[0] * k, c[1] * k, c[2] * k, c[3]};
}

inline rgba glow_reversed(const rgba& c, bool inverse) {
    return inverse ? rgba{1.0f - c[0], 1.0f - c[1], 1.0f - c[2], c[3]} : c;
}

inline rgba glow_brightness(const rgba& c, float level) {
    // level is in stops: 1 doubles and -1 halves, and alpha is left as it is.
    const float gain = std::exp2(level);
    return {c[0] * gain, c[1] * gain, c[2] * gain, c[3]};
}

inline rgba glow_blend_inverse(const rgba& b, const rgba& inverse) {
    const float o = luma({clamp01(inverse[0]), clamp01(inverse[1]), clamp01(inverse[2]), 0.0f});
    return {b[0] * o, b[1] * o, b[2] * o, b[3]};
}

inline rgba glow_mask_blend(const rgba& b, const rgba& mask) {
    const float m = std::fmax(mask[0], mask[1]);
    return {b[0] * m, b[1] * m, b[2] * m, b[3]};
}

struct BlenderArgs {
    bool mode = false;
    float lights_mask_level = 1.0f;
    float impact = 0.6f;
    float saturation = 1.0f;
};

inline rgba glow_blender(const rgba& blurred, const rgba& source, const rgba& mask, const BlenderArgs& args,
                         const rgba* gate = nullptr) {
    const rgba in = source;
    const float y = luma(source);
    const float mo = clamp01(std::fmax(mask[0], mask[1]));
    // With level 1, luma 0.0625 gives lm 0.5 and luma 1 gives 0, so bright pixels take less glow.
    const float lm = clamp01(1.0f - lerp(0.0f, std::pow(std::fmax(y, 0.0f), 0.25f), args.lights_mask_level));
    rgba result{};
    for (std::size_t k = 0; k < 4; ++k) {
        float glow = std::fmax(blurred[k] * (mo * lm), blurred[k]);
        if (gate) glow *= (*gate)[k];
        float r = in[k] + glow;
        r = lerp(in[k], std::fmax(source[k], r), lm);
        r = lerp(in[k], r, args.impact);
        // Only the added light is kept, clamped. It is then mixed against its own luma by
        // saturation, and unless mode is set the input is added back.
        result[k] = clamp01(r - in[k]);
    }
    const float g = luma(result);
    for (std::size_t k = 0; k < 3; ++k) result[k] = lerp(g, result[k], args.saturation);
    if (!args.mode)
        for (std::size_t k = 0; k < 4; ++k) result[k] += in[k];
    result[3] = in[3];
    return result;
}

// The halation-bloom mixer (FilmHalationBloomMixer.h).
struct MixerFlags {
    bool bloom = false;
    bool halation = false;
    bool bloom_mask_mode = false;
    bool halation_mask_mode = false;
};

// With no flag the input passes through. Halation alone returns its layer, or its difference from
// the input in mask mode; bloom alone is added to the input unless bloom is in mask mode. With
// both flags and both mask modes, the result is the larger of halation's difference and bloom.
// With one mask mode it is only that effect's part, and with neither the two layers are summed.
// Alpha always comes from the input.
inline rgba halation_bloom_mix(const rgba& in, const rgba& bloom, const rgba& halation, const MixerFlags& f) {
    rgba result = in;
    for (std::size_t k = 0; k < 4; ++k) {
        if (f.halation) {
            result[k] = halation[k];
            if (f.bloom) {
                if (f.bloom_mask_mode && f.halation_mask_mode)
                    result[k] = std::fmax(halation[k] - in[k], bloom[k]);
                else if (f.bloom_mask_mode)
                    result[k] = bloom[k];
                else if (f.halation_mask_mode)
                    result[k] = halation[k] - in[k];
                else
                    result[k] = halation[k] + bloom[k];
            } else if (f.halation_mask_mode) {
                result[k] = halation[k] - in[k];
            }
        } else if (f.bloom) {
            result[k] = f.bloom_mask_mode ? bloom[k] : bloom[k] + in[k];
        }
    }
    result[3] = in[3];
    return result;
}

} // namespace korvell::test::look
