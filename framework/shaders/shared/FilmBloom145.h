// Bloom kernels. Host classes: FilmBloomEmitterKernel and FilmBloomInverseMask run the emitter's
// four (framework/look/FilmBloomEmitterKernel.h, FilmBloomInverseMask.h), FilmBloomKernel the
// edge-mask blender and the final blender (framework/look/FilmBloomKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_BLOOM_145_H
#define KORVELL_SHADERS_SHARED_FILM_BLOOM_145_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/OverscanMask.h"

/// Keeps pixels whose luma is at or above `upper` whole and scales the others by 1 - falloff;
/// alpha is kept.
__kernel void kernel_glowUpperThreshold(read_texture2d source, write_texture2d destination, float upper,
                                        float falloff) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(source, tex.size, tex.gid);
    const float a = step(upper, lum(c.xyz));
    const float k = mix(clamp(4.0f * a, 0.0f, 1.0f), 1.0f, 1.0f - falloff);
    c.xyz *= k;
    write_image(destination, c, tex.gid);
}

/// 1 minus each colour channel when `is_inverse` is set, else the source; alpha is kept.
__kernel void kernel_glowReveresedEdges(read_texture2d source, write_texture2d destination, uint is_inverse) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(source, tex.size, tex.gid);
    if (is_inverse) c.xyz = 1.0f - c.xyz;
    write_image(destination, c, tex.gid);
}

/// The light times 2^level; alpha is kept.
__kernel void kernel_glowBrightness(read_texture2d blured, write_texture2d destination, float level) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 c = sampled_color(blured, tex.size, tex.gid);
    write_image(destination, (float4)(c.xyz * exp2(level), c.w), tex.gid);
}

/// The light weighted by the luma of the inverse mask (clamped to 0..1); alpha is the light's.
__kernel void kernel_glowBlendInverseMask(read_texture2d blured, write_texture2d destination, read_texture2d inverse) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 b = sampled_color(blured, tex.size, tex.gid);
    const float o = lum(clamp(sampled_color(inverse, tex.size, tex.gid).xyz, 0.0f, 1.0f));
    write_image(destination, (float4)(b.xyz * o, b.w), tex.gid);
}

/// The light where the picture has edges: times the stronger of the edge map's horizontal (red)
/// and vertical (green) energy, not clamped; alpha is the light's.
__kernel void kernel_glowMaskBlender(read_texture2d blured, write_texture2d destination, read_texture2d mask) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 b = sampled_color(blured, tex.size, tex.gid);
    const float4 m = sampled_color(mask, tex.size, tex.gid);
    write_image(destination, (float4)(b.xyz * fmax(m.x, m.y), b.w), tex.gid);
}

/// One colour channel of the glow blender: the frame's value `in` with the light `b` added.
krvl_lanes lanes_glow_channel(krvl_lanes in, krvl_lanes b, krvl_lanes weight, krvl_lanes gate, krvl_lanes lm,
                              float impact) {
    const krvl_lanes glow = fmax(b * weight, b) * gate;
    const krvl_lanes result = mix(in, mix(in, fmax(in, in + glow), lm), impact);
    return clamp(result - in, 0.0f, 1.0f);
}

/// Adds the spread light (blured) to the frame (source): kept off the brightest parts as
/// `lights_mask_level` says, confined by the gate mask (applied only when larger than 1 x 1),
/// mixed in by `impact`, clamped to 0..1 and desaturated towards its luma by 1 - saturation.
/// `mode` writes the added light alone. Alpha is the frame's. Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_glowBlender(read_texture2d blured, write_texture2d destination, read_texture2d source,
                                 read_texture2d mask, uint mode, float lights_mask_level, float impact,
                                 float saturation, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes4 in = lanes_sampled_color(source, tex.size, tex.gid);
    const krvl_lanes4 b = lanes_sampled_color(blured, tex.size, tex.gid);
    const krvl_lanes y = lanes3_dot(lanes_rgb(in), kIMP_Y_YCbCr_factor);
    const krvl_lanes4 mk = lanes_sampled_color(mask, tex.size, tex.gid);
    const krvl_lanes mo = clamp(fmax(mk.x, mk.y), 0.0f, 1.0f);
    // A negative luma has no fourth root: the base is clamped at 0. Two square roots are the
    // fourth root at a fraction of pow's cost.
    const krvl_lanes lm =
        clamp(1.0f - mix((krvl_lanes)(0.0f), sqrt(sqrt(fmax(y, 0.0f))), lights_mask_level), 0.0f, 1.0f);
    const krvl_lanes weight = mo * lm;
    krvl_lanes4 gate;
    gate.x = gate.y = gate.z = gate.w = (krvl_lanes)(1.0f);
    if (overscan_mask_is_set(overscan_mask)) gate = lanes_sampled_color(overscan_mask, tex.size, tex.gid);
    krvl_lanes3 added = lanes3(lanes_glow_channel(in.x, b.x, weight, gate.x, lm, impact),
                               lanes_glow_channel(in.y, b.y, weight, gate.y, lm, impact),
                               lanes_glow_channel(in.z, b.z, weight, gate.z, lm, impact));
    const krvl_lanes g = lanes3_dot(added, kIMP_Y_YCbCr_factor);
    added = lanes3(mix(g, added.x, saturation), mix(g, added.y, saturation), mix(g, added.z, saturation));
    if (!mode) added = lanes3_add(added, lanes_rgb(in));
    write_lanes(destination, lanes4(added, in.w), tex.gid);
}

#endif
