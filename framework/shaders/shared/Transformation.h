// Placing a picture in a frame: scale, rotation and shift about the centre. Host class:
// TransformKernel (framework/gate/TransformKernel.h).
#ifndef KORVELL_SHADERS_SHARED_TRANSFORMATION_H
#define KORVELL_SHADERS_SHARED_TRANSFORMATION_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// Pixel gid samples the source at gid / (size - 1) + (x, y), turned by `angle` and divided by
/// the scales about the centre; a scale of 0 or less stands for a vanishingly small picture.
/// Positions whose pixel, truncated toward zero, lies outside the frame are opaque black, and so
/// are positions that are not numbers (a zero scale divides zero by zero).
__kernel void kernel_transformation(read_texture2d source, write_texture2d destination, float scale_x,
                                    float scale_y, float x, float y, float angle) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 size = convert_float2(tex.size);
    const float ix = scale_x <= 0.0f ? 100000.0f : 1.0f / scale_x;
    const float iy = scale_y <= 0.0f ? 100000.0f : 1.0f / scale_y;
    const float aspect = (size.x * scale_x) / (size.y * scale_y);
    float2 uv = convert_float2(tex.gid) / (size - 1.0f) + (float2)(x, y) - 0.5f;
    uv.y /= aspect;
    // The angle is the same for every pixel; the native forms cost a fraction of the exact ones
    // on CPU devices and differ by about 1e-6.
    const float c = native_cos(angle);
    const float s = native_sin(angle);
    uv = mat2x2_mul_vec2((float4)(ix * c, ix * s, -iy * s, iy * c), uv);
    uv.y *= aspect;
    const float2 position = uv + 0.5f;
    // The pixel position truncated toward zero lies in [0, size) exactly when the position
    // itself lies in (-1, size); comparing floats keeps huge and NaN values out of an integer
    // conversion, and a NaN fails every comparison.
    const float2 p = position * size;
    float4 color = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    if (p.x > -1.0f && p.x < size.x && p.y > -1.0f && p.y < size.y) color = read_image(source, position);
    write_image(destination, color, tex.gid);
}

#endif
