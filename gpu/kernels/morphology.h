// One-dimensional window filters run horizontally, then vertically. Host classes: MorphKernel,
// DilateKernel, ErodeKernel (gpu/filters/MorphKernel.h, gpu/filters/DilateKernel.h, gpu/filters/ErodeKernel.h); the
// saturation average of the same family is in framework/shaders/shared/CAReduction.h.
#ifndef KORVELL_KERNELS_MORPHOLOGY_H
#define KORVELL_KERNELS_MORPHOLOGY_H

#include "gpu/kernels/opencl/common.h"

/// The source texel of a destination texel: gid / (dw - 1) x sw, truncated. With equal sizes it
/// is the identity (the formula alone would put the last texel one past the edge and shift its
/// window by one). A destination one texel wide (or high) reads the middle of the source along
/// that axis.
int2 morph_source_texel(int2 source_size, int2 destination_size, int2 gid) {
    if (all(source_size == destination_size)) return gid;
    const int x = destination_size.x > 1
                      ? (int)((float)gid.x / (float)(destination_size.x - 1) * (float)source_size.x)
                      : (source_size.x - 1) / 2;
    const int y = destination_size.y > 1
                      ? (int)((float)gid.y / (float)(destination_size.y - 1) * (float)source_size.y)
                      : (source_size.y - 1) / 2;
    return (int2)(x, y);
}

#define KRVL_MORPH_KERNEL(name, start, op)                                                                 \
    __kernel void name(read_texture2d source, write_texture2d destination, int size, int2 step) {          \
        const Texel2d tex = KRVL_TEXEL2D(destination);                                                     \
        if (!get_texel_boundary(tex)) return;                                                              \
        const int2 g = morph_source_texel((int2)(texture_width(source), texture_height(source)), tex.size, \
                                          tex.gid);                                                        \
        float4 color = (float4)(start);                                                                    \
        for (int j = -size; j <= size; ++j) color = op(color, read_image(source, g + j * step));           \
        write_image(destination, color, tex.gid);                                                          \
    }
/// Component-wise maximum over the window, starting from 0: never below 0.
KRVL_MORPH_KERNEL(kernel_dilate, 0.0f, fmax)
/// Component-wise minimum over the window, starting from 1: never above 1.
KRVL_MORPH_KERNEL(kernel_erode, 1.0f, fmin)
#undef KRVL_MORPH_KERNEL

#endif
