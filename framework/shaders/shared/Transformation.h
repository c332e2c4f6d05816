// Placing a picture in a frame: scale, rotation and shift about the centre. Host class:
// TransformKernel (framework/gate/TransformKernel.h).
#ifndef KORVELL_SHADERS_SHARED_TRANSFORMATION_H
#define KORVELL_SHADERS_SHARED_TRANSFORMATION_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// Pixel gid samples the source at gid / (size - 1) + (x, y), turned by `angle` and divided by
/// the scales about the centre; a scale of 0 or less stands for a vanishingly small picture.
/// Positions whose pixel, truncated toward zero, lies outside the frame are opaque black, and so
/// are positions that are not numbers (a zero scale divides zero by zero). Lane-wise
/// (gpu/kernels/lanes.h).
__kernel void kernel_transformation(read_texture2d source, write_texture2d destination, float scale_x,
                                    float scale_y, float x, float y, float angle) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 size = convert_float2(tex.size);
    const float ix = scale_x <= 0.0f ? 100000.0f : 1.0f / scale_x;
    const float iy = scale_y <= 0.0f ? 100000.0f : 1.0f / scale_y;
    const float aspect = (size.x * scale_x) / (size.y * scale_y);
    const krvl_lanes u = ((float)tex.gid.x + krvl_lane_index()) / (size.x - 1.0f) + x - 0.5f;
    const krvl_lanes v = (krvl_lanes)(((float)tex.gid.y / (size.y - 1.0f) + y - 0.5f) / aspect);
    // The angle is the same for every pixel; the native forms cost a fraction of the exact ones
    // on CPU devices and differ by about 1e-6.
    const float c = native_cos(angle);
    const float s = native_sin(angle);
    // mat2x2_mul_vec2 of the rows (ix c, ix s) and (-iy s, iy c).
    const krvl_lanes px = (ix * c) * u + (ix * s) * v + 0.5f;
    const krvl_lanes py = ((-iy * s) * u + (iy * c) * v) * aspect + 0.5f;
    // The pixel position truncated toward zero lies in [0, size) exactly when the position
    // itself lies in (-1, size); comparing floats keeps huge and NaN values out of an integer
    // conversion, and a NaN fails every comparison.
    const krvl_lanes qx = px * size.x, qy = py * size.y;
    const krvl_int_lanes inside = qx > -1.0f && qx < size.x && qy > -1.0f && qy < size.y;
    const krvl_lanes4 sampled = read_lanes_linear(source, px, py);
    const krvl_lanes black = (krvl_lanes)(0.0f);
    write_lanes(destination,
                (krvl_lanes4){select(black, sampled.x, inside), select(black, sampled.y, inside),
                              select(black, sampled.z, inside), select((krvl_lanes)(1.0f), sampled.w, inside)},
                tex.gid);
}

#endif
