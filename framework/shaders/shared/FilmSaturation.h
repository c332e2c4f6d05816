// Print saturation. Host class: FilmSaturationKernel (framework/look/FilmSaturationKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_SATURATION_H
#define KORVELL_SHADERS_SHARED_FILM_SATURATION_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/KernelUtils.h"

/// The colour laid over its Rec.601 grey (moved towards the colour by `level`) in the Normal
/// mode at `saturation`, which weighs twice: an in-range colour keeps saturation^2 of its
/// distance from the grey. Alpha 1. Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_film_saturation(read_texture2d source, write_texture2d destination, float level,
                                     float saturation) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes3 in = lanes_rgb(lanes_bounded_color(lanes_sampled_color(source, tex.size, tex.gid)));
    const krvl_lanes grey = lanes3_dot(in, kIMP_Y_YCbCr_factor);
    const krvl_lanes3 base = lanes3_mix(lanes3(grey, grey, grey), in, level);
    write_lanes(destination, lanes4(lanes_blend(base, in, KRVL_Normal, saturation), (krvl_lanes)(1.0f)), tex.gid);
}

#endif
