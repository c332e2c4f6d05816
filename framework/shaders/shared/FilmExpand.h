// Expand: stretches the levels between a black and a white point. Host class: FilmExpandKernel
// (framework/look/FilmExpandKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_EXPAND_H
#define KORVELL_SHADERS_SHARED_FILM_EXPAND_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/KernelUtils.h"

/// (c - black) / (white - black) clipped to [0, 1]. With the two points equal the stretch is
/// its limit, a step: 1 from the black point up, 0 below.
float4 expand_levels(float4 c, float black_point, float white_point) {
    const float range = white_point - black_point;
    if (range == 0.0f) return step((float4)(black_point), c);
    return clamp((c - black_point) / range, 0.0f, 1.0f);
}

/// The stretched colour laid over the input in `mode` at `impact`; alpha passes.
__kernel void kernel_film_expand(read_texture2d source, write_texture2d destination, float black_point,
                                 float white_point, float impact, KRVL_BlendingMode mode) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 in = bounded_color(sampled_color(source, tex.size, tex.gid));
    const float4 out = blend(in, expand_levels(in, black_point, white_point), mode, impact);
    write_image(destination, (float4)(out.xyz, in.w), tex.gid);
}

#endif
