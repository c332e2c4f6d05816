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

/// Adds the spread light (blured) to the frame (source): kept off the brightest parts as
/// `lights_mask_level` says, confined by the gate mask (applied only when larger than 1 x 1),
/// mixed in by `impact`, clamped to 0..1 and desaturated towards its luma by 1 - saturation.
/// `mode` writes the added light alone. Alpha is the frame's.
__kernel void kernel_glowBlender(read_texture2d blured, write_texture2d destination, read_texture2d source,
                                 read_texture2d mask, uint mode, float lights_mask_level, float impact,
                                 float saturation, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 s = sampled_color(source, tex.size, tex.gid);
    const float4 in = s;
    const float4 b = sampled_color(blured, tex.size, tex.gid);
    const float y = lum(s.xyz);
    const float4 mk = sampled_color(mask, tex.size, tex.gid);
    const float mo = clamp(fmax(mk.x, mk.y), 0.0f, 1.0f);
    // A negative luma has no fourth root: the base is clamped at 0. Two square roots are the
    // fourth root at a fraction of pow's cost.
    const float lm = clamp(1.0f - mix(0.0f, sqrt(sqrt(fmax(y, 0.0f))), lights_mask_level), 0.0f, 1.0f);
    float4 glow = b * (mo * lm);
    glow = fmax(glow, b);
    glow *= overscan_mask_color(overscan_mask, tex.size, tex.gid);
    float4 result = in + glow;
    result = mix(in, fmax(s, result), lm);
    result = mix(in, result, impact);
    result = clamp(result - in, 0.0f, 1.0f);
    const float g = lum(result.xyz);
    result.xyz = mix((float3)(g), result.xyz, saturation);
    if (!mode) result += in;
    result.w = in.w;
    write_image(destination, result, tex.gid);
}

#endif
