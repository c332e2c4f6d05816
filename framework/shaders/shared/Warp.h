// The perspective warp of a whole texture, and the warp formula the damage patches share. Host
// class: WarpKernel (framework/damage/WarpKernel.h); the matrix comes from make_warp_matrix.
#ifndef KORVELL_SHADERS_SHARED_WARP_H
#define KORVELL_SHADERS_SHARED_WARP_H

#include "gpu/kernels/lib.h"

/// The colour of output pixel gid of an output of `size` warped through the nine values of
/// `warp`. The host stores the matrix row by row and this reads index row + 3 x column: the
/// stored matrix applies transposed, and both sides are part of the format. y runs upward in the
/// matrix's coordinates. A position outside the source, or not a number (a zero denominator), is
/// opaque black.
float4 warp2d_transform(read_texture2d source, int2 size, int2 gid, const float* warp) {
    const float2 uv = convert_float2(gid) / convert_float2(size);
    const float wx = uv.x;
    const float wy = 1.0f - uv.y;
    const float den = warp[2] * wx + warp[5] * wy + warp[8];
    const float u = (warp[0] * wx + warp[3] * wy + warp[6]) / den;
    const float v = 1.0f - (warp[1] * wx + warp[4] * wy + warp[7]) / den;
    const float2 position = (float2)(u * (float)size.x, v * (float)size.y);
    // Written so that a NaN fails the test before any integer conversion.
    if (!(position.x >= 0.0f && position.x < (float)size.x && position.y >= 0.0f && position.y < (float)size.y))
        return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    return sampled_color(source, size, convert_int2(position));
}

__kernel void kernel_warp(read_texture2d source, write_texture2d destination, __global const float* warp_array) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    float warp[9];
    for (int i = 0; i < 9; ++i) warp[i] = warp_array[i];
    write_image(destination, warp2d_transform(source, tex.size, tex.gid, warp), tex.gid);
}

#endif
