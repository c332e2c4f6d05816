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
krvl_lanes lanes_halation_pow(krvl_lanes x, float y) { return y == 0.0f ? (krvl_lanes)(1.0f) : exp2(y * log2(x)); }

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
/// Lane-wise (gpu/kernels/lanes.h): every formula acts on each lane's texel alike.
__kernel void kernel_halation_layer(read_texture2d source, write_texture2d destination, read_texture2d resampled,
                                    read_texture2d halation, read_texture2d halation_mask, uint mask_mode,
                                    float impact, float threshold, float low, float high, float scattering,
                                    float scattering_amp, float defringe, float power, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)threshold;
    (void)low;
    (void)high;
    (void)power;
    const krvl_lanes4 in = lanes_sampled_color(source, tex.size, tex.gid);
    const krvl_lanes4 r = lanes_sampled_color(resampled, tex.size, tex.gid);
    const krvl_lanes4 h = lanes_sampled_color(halation, tex.size, tex.gid);
    const krvl_lanes m = lanes3_dot(lanes_rgb(lanes_sampled_color(halation_mask, tex.size, tex.gid)), kIMP_Y_YCbCr_factor);

    // The light above the frame, all four channels as the colour's own.
    krvl_lanes4 a;
    a.x = clamp(fmax(fmax(r.x, h.x), in.x) - in.x, 0.0f, 1.0f);
    a.y = clamp(fmax(fmax(r.y, h.y), in.y) - in.y, 0.0f, 1.0f);
    a.z = clamp(fmax(fmax(r.z, h.z), in.z) - in.z, 0.0f, 1.0f);
    a.w = clamp(fmax(fmax(r.w, h.w), in.w) - in.w, 0.0f, 1.0f);
    a.x = clamp(fmax(1.2f * a.x, a.y), 0.0f, 1.0f);
    a.y = fmin(0.892f * a.x, a.y);
    const float spread = (1.87f - scattering / 1.8f) / 1.2f;
    krvl_lanes4 result;
    result.x = mix(in.x, in.x + clamp(lanes_halation_pow(a.x, spread), 0.0f, 1.0f), m);
    result.y = mix(in.y, in.y + clamp(lanes_halation_pow(a.y, spread), 0.0f, 1.0f), m);
    result.z = mix(in.z, in.z + clamp(lanes_halation_pow(a.z, spread), 0.0f, 1.0f), m);
    result.w = mix(in.w, in.w + clamp(lanes_halation_pow(a.w, spread), 0.0f, 1.0f), m);

    const krvl_lanes l = 0.631f * in.x + 0.1845f * in.y + 0.1845f * in.z;
    const krvl_lanes sm = mix(l, (krvl_lanes)(0.0f), 1.0f - scattering);
    // Powers of negative values are not numbers: the bases are clamped at 0.
    const krvl_lanes red = lanes_halation_pow(fmax(result.x, 0.0f), 2.4f);
    krvl_lanes4 warm = result;
    warm.x = mix(result.x, clamp(lanes_halation_pow(fmax(result.x, 0.0f), 0.20f * scattering_amp), 0.0f, 1.0f), sm);
    warm.y = mix(result.y, clamp(lanes_halation_pow(fmax(result.y, 0.0f), 0.95f), 0.0f, 1.0f), sm);
    warm.z = mix(result.z, clamp(lanes_halation_pow(fmax(result.z, 0.0f), 1.1f), 0.0f, 1.0f), sm);
    result.x = mix(result.x, warm.x, red);
    result.y = mix(result.y, warm.y, red);
    result.z = mix(result.z, warm.z, red);
    result.w = mix(result.w, warm.w, red);

    krvl_lanes4 f;
    f.x = clamp(result.x - in.x, 0.0f, 1.0f);
    f.y = clamp(result.y - in.y, 0.0f, 1.0f);
    f.z = clamp(result.z - in.z, 0.0f, 1.0f);
    f.w = clamp(result.w - in.w, 0.0f, 1.0f);
    f.y = mix(0.732f * fmin(f.x, f.y), f.y, f.x);
    if (overscan_mask_is_set(overscan_mask)) {
        const krvl_lanes4 g = lanes_sampled_color(overscan_mask, tex.size, tex.gid);
        f.x *= g.x;
        f.y *= g.y;
        f.z *= g.z;
        f.w *= g.w;
    }
    result.x = in.x + f.x;
    result.y = in.y + f.y;
    result.z = in.z + f.z;
    if (defringe > 0.0f) result.z = mix(result.z, (krvl_lanes)(0.0f), defringe * f.x);
    result.x = mix(in.x, result.x, impact);
    result.y = mix(in.y, result.y, impact);
    result.z = mix(in.z, result.z, impact);
    if (mask_mode) {
        result.x = clamp(result.x - in.x, 0.0f, 1.0f);
        result.y = clamp(result.y - in.y, 0.0f, 1.0f);
        result.z = clamp(result.z - in.z, 0.0f, 1.0f);
    }
    result.w = in.w;
    write_lanes(destination, result, tex.gid);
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
