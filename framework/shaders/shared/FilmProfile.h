// Film profiles: the colour response of a film stock or print medium from its under, normal and
// over exposure LUTs. Host classes: FilmBaseProfileKernel, FilmProfileKernel and
// FilmPrintProfileKernel (framework/look/FilmProfile.h). "kernel_color_deep_transform" has no host
// class.
#ifndef KORVELL_SHADERS_SHARED_FILM_PROFILE_H
#define KORVELL_SHADERS_SHARED_FILM_PROFILE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/CameraProfile.h"

// The two cubics are polynomials in Horner form: defined for negative values, which pow is not.

/// The print paper's response, per channel.
float3 film_paper_compensation(float3 r) { return ((1.004f * r - 1.52f) * r + 1.506f) * r - 0.0004737f; }

/// The highlight and shadow roll-off of the compressed lookup, per channel.
float3 film_compression_curve(float3 c) { return ((-0.4416f * c + 0.9426f) * c + 0.4978f) * c - 0.0003523f; }

/// iso_index below or at 0 mixes the under LUT into the normal one, above it the over LUT, by
/// 1 - mixing_opacity. Nothing is clamped unless compensate_paper is set; alpha passes.
__kernel void kernel_korvell_film_profile(read_texture2d inTexture, write_texture2d outTexture,
                                          read_texture3d under, read_texture3d normal, read_texture3d over,
                                          float opacity, float iso_index, float mixing_opacity,
                                          uint compression_enabled, float compression_impact,
                                          uint compensate_paper) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(inTexture, tex.size, tex.gid);
    const float3 c0 = in.xyz;
    const float3 x = compression_enabled ? mix(c0, 0.9f * c0 + 0.1f, compression_impact) : c0;
    const float3 n = profile_lut_read(normal, x);
    // Only the side that iso_index picks is read.
    const float3 side = iso_index <= 0.0f ? profile_lut_read(under, x) : profile_lut_read(over, x);
    float3 r = mix(n, side, 1.0f - mixing_opacity);
    if (compensate_paper) r = film_paper_compensation(r);
    float3 c = mix(c0, r, opacity);
    if (compensate_paper) c = clamp(c, 0.0f, 1.0f);
    if (compression_enabled) c = mix(c, film_compression_curve(c), compression_impact);
    write_image(outTexture, (float4)(c, in.w), tex.gid);
}

/// The colour through a LUT (read at the colour clamped to [0, 1], the result clamped too), mixed
/// with the input by impact; alpha passes.
__kernel void kernel_color_deep_transform(read_texture2d source, write_texture2d destination,
                                          read_texture3d transform_lut, float impact) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(source, tex.size, tex.gid);
    const float3 looked_up = clamp(profile_lut_read(transform_lut, in.xyz), 0.0f, 1.0f);
    write_image(destination, (float4)(mix(in.xyz, looked_up, impact), in.w), tex.gid);
}

#endif
