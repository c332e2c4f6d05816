// One-dimensional window filters run horizontally, then vertically. Host classes: MorphKernel,
// DilateKernel, ErodeKernel (gpu/filters/MorphKernel.h, gpu/filters/DilateKernel.h, gpu/filters/ErodeKernel.h); the
// saturation average of the same family is in framework/shaders/shared/CAReduction.h.
#ifndef KORVELL_KERNELS_MORPHOLOGY_H
#define KORVELL_KERNELS_MORPHOLOGY_H

#include "gpu/kernels/opencl/common.h"
#include "gpu/kernels/lanes.h"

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

/// morph_source_texel of the lanes' columns gid.x, gid.x + 1, ... (x) on row gid.y (y); the
/// divisions exact, as one texel's, since the result is truncated.
void lanes_morph_source_texel(int2 source_size, int2 destination_size, int2 gid, krvl_int_lanes* x, int* y) {
    const krvl_int_lanes column = gid.x + convert_int_lanes(krvl_lane_index());
    *y = morph_source_texel(source_size, destination_size, gid).y;
    if (all(source_size == destination_size)) *x = column;
    else if (destination_size.x > 1)
        *x = convert_int_lanes(lanes_divide(convert_float_lanes(column), (float)(destination_size.x - 1)) *
                               (float)source_size.x);
    else *x = (krvl_int_lanes)((source_size.x - 1) / 2);
}

/// Lane-wise (gpu/kernels/lanes.h): every lane's window lies on the same rows.
#define KRVL_MORPH_KERNEL(name, start, op)                                                                 \
    __kernel void name(read_texture2d source, write_texture2d destination, int size, int2 step) {          \
        const Texel2d tex = KRVL_LANES2D(destination);                                                     \
        if (!get_texel_boundary(tex)) return;                                                              \
        krvl_int_lanes x;                                                                                  \
        int y;                                                                                             \
        lanes_morph_source_texel((int2)(texture_width(source), texture_height(source)), tex.size, tex.gid, \
                                 &x, &y);                                                                  \
        krvl_lanes4 color;                                                                                 \
        color.x = color.y = color.z = color.w = (krvl_lanes)(start);                                       \
        for (int j = -size; j <= size; ++j) {                                                              \
            const krvl_lanes4 t = read_lanes_at(source, x + j * step.x, y + j * step.y);                   \
            color = (krvl_lanes4){op(color.x, t.x), op(color.y, t.y), op(color.z, t.z), op(color.w, t.w)}; \
        }                                                                                                  \
        write_lanes(destination, color, tex.gid);                                                          \
    }
/// Component-wise maximum over the window, starting from 0: never below 0.
KRVL_MORPH_KERNEL(kernel_dilate, 0.0f, fmax)
/// Component-wise minimum over the window, starting from 1: never above 1.
KRVL_MORPH_KERNEL(kernel_erode, 1.0f, fmin)
#undef KRVL_MORPH_KERNEL

#endif
