// Source boost: the developer's contrast curve about a movable midtone, how much of that contrast
// reaches the colour, a colour boost, and the camera's exposure compensation. Host class:
// SourceBoost (framework/look/SourceBoost.h).
#ifndef KORVELL_SHADERS_SHARED_SOURCE_BOOST_H
#define KORVELL_SHADERS_SHARED_SOURCE_BOOST_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/ColorUtils.h"

/// Below this slope the curves leave their input unchanged.
#define KRVL_BOOST_MIN_SLOPE 0.0001f
/// How far inside (-1, 1) the inverse sigmoid keeps y k(s), where its logarithm is defined.
#define KRVL_BOOST_DOMAIN_MARGIN 1.0e-6f

// k(s) = 2 / (1 + exp(-s)) - 1 is tanh(s / 2), and the inverse sigmoid's -ln(1 / (p / 2 + 0.5) - 1)
// is 2 atanh(p): the same curves without the cancellation of 1 + exp(-s) at small slopes.

/// k(s), the sigmoid's value at 1, by which it is normalised.
float boost_sigmoid_scale(float s) { return tanh(0.5f * s); }

/// (2 / (1 + exp(-x s)) - 1) / k(s): maps -1, 0 and 1 onto themselves, steeper about 0 as s grows.
float normalized_sigmoid(float x, float s) { return tanh(0.5f * x * s) / boost_sigmoid_scale(s); }

/// The inverse of normalized_sigmoid, -ln(1 / (y k(s) / 2 + 0.5) - 1) / s. Defined while
/// |y k(s)| < 1; HDR input goes beyond, where y k(s) is held just inside, so the result stays finite.
float normalized_inverse_sigmoid(float y, float s) {
    const float limit = 1.0f - KRVL_BOOST_DOMAIN_MARGIN;
    const float p = clamp(y * boost_sigmoid_scale(s), -limit, limit);
    return 2.0f * atanh(p) / s;
}

/// The contrast curve about the midtone 0.5 + base_line.
float boost_luma(float x, float base_line, float s) {
    const float base = 0.5f + base_line;
    float t = x - base;
    if (fabs(s) >= KRVL_BOOST_MIN_SLOPE) t = normalized_sigmoid(t, s);
    return t + base;
}

float un_boost_luma(float x, float base_line, float s) {
    const float base = 0.5f + base_line;
    float t = x - base;
    if (fabs(s) >= KRVL_BOOST_MIN_SLOPE) t = normalized_inverse_sigmoid(t, s);
    return t + base;
}

/// A chroma component (U or V, about [-0.5, 0.5]) through the sigmoid over [-1, 1].
float boost_color(float x, float s) {
    return fabs(s) >= KRVL_BOOST_MIN_SLOPE ? normalized_sigmoid(2.0f * x, s) * 0.5f : x;
}

/// Takes the chroma as it is, without the doubling and halving of boost_color.
float un_boost_color(float x, float s) { return fabs(s) >= KRVL_BOOST_MIN_SLOPE ? normalized_inverse_sigmoid(x, s) : x; }

/// exposure in stops; gain, base_line_in and color_boost in [-1, 1]; gain_color in [0, 1]. With
/// developer_enabled 0 only the exposure applies. The result is clamped to [0, 1]; alpha passes.
__kernel void kernel_korvell_source_boost(read_texture2d inTexture, write_texture2d outTexture, float exposure,
                                          float gain, float base_line_in, float gain_color, float color_boost,
                                          uint developer_enabled) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(inTexture, tex.size, tex.gid);
    float3 rgb = in.xyz;
    if (developer_enabled) {
        const float s = 5.0f * gain;
        const float base_line = -base_line_in;
        float3 rgb_color = rgb;
        if (s >= 0.0f)
            rgb = (float3)(boost_luma(rgb.x, base_line, s), boost_luma(rgb.y, base_line, s),
                           boost_luma(rgb.z, base_line, s));
        else
            rgb = (float3)(un_boost_luma(rgb.x, base_line, -s), un_boost_luma(rgb.y, base_line, -s),
                           un_boost_luma(rgb.z, base_line, -s));
        rgb = clamp(rgb, 0.0f, 1.0f);
        // The unchanged colour with the luma of the boosted one.
        rgb_color = blend(rgb_color, rgb, KRVL_Luminosity, 1.0f);
        rgb = mix(rgb_color, rgb, gain_color);
        float3 yuv = IMPrgb2yuv_n(rgb);
        const float cb = 5.0f * color_boost + 0.00001f;
        if (cb >= 0.0f) {
            yuv.y = boost_color(yuv.y, cb);
            yuv.z = boost_color(yuv.z, cb);
        } else {
            yuv.y = un_boost_color(yuv.y, -cb);
            yuv.z = un_boost_color(yuv.z, -cb);
        }
        rgb = IMPyuv_n2rgb(yuv);
    }
    rgb = clamp(rgb * exp2(exposure), 0.0f, 1.0f);
    write_image(outTexture, (float4)(rgb, in.w), tex.gid);
}

#endif
