// Halation kernels: the highlight mask, the contrast image and the layer that lays the spread
// glow over the frame. Host class: HalationKernel (framework/look/HalationKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_HALATION_H
#define KORVELL_SHADERS_SHARED_FILM_HALATION_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/OverscanMask.h"

/// The upper edge of a smoothstep kept above the lower one: OpenCL leaves smoothstep undefined
/// when the edges meet or cross, so such a ramp becomes a step at the lower edge.
#define KRVL_SMOOTHSTEP_GAP 1.0e-4f
float ordered_upper_edge(float lower, float upper) { return fmax(upper, lower + KRVL_SMOOTHSTEP_GAP); }

/// x^y for x >= 0 as exp2(y log2 x), several times faster than the library's pow on CPU devices
/// and within a few units in the last place of it. The one case the identity gets wrong, y = 0
/// (0 times an infinite logarithm), gives pow's 1.
float KRVL_OVERLOADABLE halation_pow(float x, float y) { return y == 0.0f ? 1.0f : exp2(y * log2(x)); }
float4 KRVL_OVERLOADABLE halation_pow(float4 x, float y) {
    return y == 0.0f ? (float4)(1.0f) : exp2(y * log2(x));
}

/// 1 for dark pixels falling to 0 for bright ones between `low` and `high`, on every channel.
__kernel void kernel_halation_mask(read_texture2d source, write_texture2d destination, float low, float high) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 c = sampled_color(source, tex.size, tex.gid);
    const float lower = clamp(low, 0.0f, 1.0f);
    const float upper = ordered_upper_edge(lower, clamp(high, 0.0f, 1.0f));
    const float4 result = 1.0f - smoothstep(lower, upper, c);
    write_image(destination, (float4)(result.xyz, c.w), tex.gid);
}

/// The part of each channel above `low`, eased towards 1; `high` is not used.
__kernel void kernel_halation_contrast(read_texture2d source, write_texture2d destination, float low, float high) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)high;
    const float4 c = sampled_color(source, tex.size, tex.gid);
    const float4 result = smoothstep(low, ordered_upper_edge(low, 1.0f), c);
    write_image(destination, (float4)(result.xyz, c.w), tex.gid);
}

/// Lays the glow over the frame: the light the working copy (resampled) and the spread contrast
/// image (halation) add above the frame, reddened, weighted by the spread mask's luma, warmed
/// where the frame is bright, confined by the gate mask (applied only when larger than 1 x 1),
/// with the blue of the added red light taken out by `defringe`, and mixed in by `impact`.
/// `mask_mode` writes the added light alone. `threshold`, `low`, `high` and `power` are not used.
__kernel void kernel_halation_layer(read_texture2d source, write_texture2d destination, read_texture2d resampled,
                                    read_texture2d halation, read_texture2d halation_mask, uint mask_mode,
                                    float impact, float threshold, float low, float high, float scattering,
                                    float scattering_amp, float defringe, float power, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)threshold;
    (void)low;
    (void)high;
    (void)power;
    const float4 in = sampled_color(source, tex.size, tex.gid);
    const float4 r = sampled_color(resampled, tex.size, tex.gid);
    const float4 h = sampled_color(halation, tex.size, tex.gid);
    const float4 hm = sampled_color(halation_mask, tex.size, tex.gid);
    const float m = lum(hm.xyz);

    const float4 color = fmax(fmax(r, h), in);
    float4 a = clamp(color - in, 0.0f, 1.0f);
    a.x = clamp(fmax(1.2f * a.x, a.y), 0.0f, 1.0f);
    a.y = fmin(0.892f * a.x, a.y);
    a = clamp(halation_pow(a, (1.87f - scattering / 1.8f) / 1.2f), 0.0f, 1.0f);
    float4 result = mix(in, in + a, m);

    const float l = 0.631f * in.x + 0.1845f * in.y + 0.1845f * in.z;
    const float sm = mix(l, 0.0f, 1.0f - scattering);
    const float4 t = result;
    // Powers of negative values are not numbers: the bases are clamped at 0.
    const float3 base = fmax(result.xyz, 0.0f);
    const float red = halation_pow(base.x, 2.4f);
    result.x = mix(result.x, clamp(halation_pow(base.x, 0.20f * scattering_amp), 0.0f, 1.0f), sm);
    result.y = mix(result.y, clamp(halation_pow(base.y, 0.95f), 0.0f, 1.0f), sm);
    result.z = mix(result.z, clamp(halation_pow(base.z, 1.1f), 0.0f, 1.0f), sm);
    result = mix(t, result, red);

    float4 f = clamp(result - in, 0.0f, 1.0f);
    f.y = mix(0.732f * fmin(f.x, f.y), f.y, f.x);
    f *= overscan_mask_color(overscan_mask, tex.size, tex.gid);
    result = in + f;
    if (defringe > 0.0f) result.z = mix(result.z, 0.0f, defringe * f.x);
    result = mix(in, result, impact);
    if (mask_mode) result = clamp(result - in, 0.0f, 1.0f);
    result.w = in.w;
    write_image(destination, result, tex.gid);
}

/// A horizontal grey ramp from 0 at the first column to 1 at the last, opaque; `inverse` turns
/// every channel, alpha included, into 1 minus itself.
__kernel void kernel_gradient(write_texture2d destination, uint inverse) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float v = get_texel_coords(tex).x;
    float4 color = (float4)(v, v, v, 1.0f);
    if (inverse) color = 1.0f - color;
    write_image(destination, color, tex.gid);
}

#endif
