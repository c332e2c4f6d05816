// Print saturation. Host class: FilmSaturationKernel (framework/look/FilmSaturationKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_SATURATION_H
#define KORVELL_SHADERS_SHARED_FILM_SATURATION_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/KernelUtils.h"

/// The colour laid over its Rec.601 grey (moved towards the colour by `level`) in the Normal
/// mode at `saturation`, which weighs twice: an in-range colour keeps saturation^2 of its
/// distance from the grey. Alpha 1.
float4 adjust_print_saturation(float4 in, float level, float saturation) {
    const float grey = dot(in.xyz, kIMP_Y_YCbCr_factor);
    const float4 base = (float4)(mix((float3)(grey), in.xyz, level), 1.0f);
    return (float4)(blend(base, in, KRVL_Normal, saturation).xyz, 1.0f);
}

__kernel void kernel_film_saturation(read_texture2d source, write_texture2d destination, float level,
                                     float saturation) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 in = bounded_color(sampled_color(source, tex.size, tex.gid));
    write_image(destination, adjust_print_saturation(in, level, saturation), tex.gid);
}

#endif
