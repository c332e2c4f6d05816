// Matrix-vector products and the 3 x 3 neighbourhood sampler shared by the film-look kernels and
// the edges detector (EdgesDetector.h). Pure per-pixel functions; no host class.
#ifndef KORVELL_SHADERS_SHARED_KERNEL_UTILS_H
#define KORVELL_SHADERS_SHARED_KERNEL_UTILS_H

#include "gpu/kernels/lib.h"

/// Three RGB samples along one image row, left to right.
typedef struct {
    float3 left;
    float3 center;
    float3 right;
} KRVL_LineColors;

/// A 3 x 3 neighbourhood as three rows.
typedef struct {
    KRVL_LineColors top;
    KRVL_LineColors mid;
    KRVL_LineColors bottom;
} KRVL_Kernel3x3Colors;

/// A colour read from a frame, bounded to the range of a half float (the working format of the
/// chains, so no larger value survives a working texture anyway). Products and differences of
/// bounded values stay finite, so the film-look formulas give no infinity or NaN for any finite
/// input.
float4 bounded_color(float4 c) { return clamp(c, -65504.0f, 65504.0f); }

/// bounded_color over lanes.
krvl_lanes4 lanes_bounded_color(krvl_lanes4 c) {
    return (krvl_lanes4){clamp(c.x, -65504.0f, 65504.0f), clamp(c.y, -65504.0f, 65504.0f),
                         clamp(c.z, -65504.0f, 65504.0f), clamp(c.w, -65504.0f, 65504.0f)};
}

/// m holds a 2 x 2 matrix row by row: (m.x, m.y) is the first row.
float2 mat2x2_mul_vec2(float4 m, float2 v) { return (float2)(m.x * v.x + m.y * v.y, m.z * v.x + m.w * v.y); }

float3 mat3x3_mul_vec3(float3x3 m, float3 v) { return matrix3x3_mul(m, v); }

/// Samples at coord + (-r, y), coord + (0, y), coord + (r, y) with r = radius / image width;
/// coord and y are normalised, radius in pixels. Filtered, mirrored reads.
KRVL_LineColors KRVL_OVERLOADABLE make_LineColors(read_texture2d source, float2 coord, float y, float radius) {
    const float x = radius / (float)texture_width(source);
    KRVL_LineColors c;
    c.left = to_float3(read_image(source, coord + (float2)(-x, y)));
    c.center = to_float3(read_image(source, coord + (float2)(0.0f, y)));
    c.right = to_float3(read_image(source, coord + (float2)(x, y)));
    return c;
}

/// Rows at vertical offsets -radius, 0, +radius pixels around the normalised coord.
KRVL_Kernel3x3Colors KRVL_OVERLOADABLE make_Kernel3x3Colors(read_texture2d source, float2 coord, float radius) {
    const float y = radius / (float)texture_height(source);
    KRVL_Kernel3x3Colors k;
    k.top = make_LineColors(source, coord, -y, radius);
    k.mid = make_LineColors(source, coord, 0.0f, radius);
    k.bottom = make_LineColors(source, coord, y, radius);
    return k;
}

/// Rec.601 luma of one sample of a row.
float left_luma(KRVL_LineColors c) { return lum(c.left); }
float center_luma(KRVL_LineColors c) { return lum(c.center); }
float right_luma(KRVL_LineColors c) { return lum(c.right); }

#endif
