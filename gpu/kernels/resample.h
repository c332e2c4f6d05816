// Sampling functions: reads of a 2D image at a fractional pixel position, and the colour of a
// source at a destination texel. Positions are in pixel units with texel (i, j) at (i, j); every
// fractional read first shifts both coordinates by -0.1 pixel.
#ifndef KORVELL_KERNELS_RESAMPLE_H
#define KORVELL_KERNELS_RESAMPLE_H

#include "gpu/kernels/opencl/common.h"

#define KRVL_SAMPLING_OFFSET 0.1f

float4 tex2D_bilinear(read_texture2d image, float x, float y) {
    const float xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const float u = floor(xs);
    const float v = floor(ys);
    const float px = xs - u;
    const float py = ys - v;
    const int2 p = (int2)((int)u, (int)v);
    const float4 c00 = read_image(image, p);
    const float4 c10 = read_image(image, p + (int2)(1, 0));
    const float4 c01 = read_image(image, p + (int2)(0, 1));
    const float4 c11 = read_image(image, p + (int2)(1, 1));
    const float4 c1 = c00 + (c10 - c00) * px;
    const float4 c2 = c01 + (c11 - c01) * px;
    return c1 + (c2 - c1) * py;
}

// Uniform cubic B-spline weights of a fraction a in [0, 1).
float krvl_w0(float a) { return (1.0f - a) * (1.0f - a) * (1.0f - a) / 6.0f; }
float krvl_w1(float a) { return (3.0f * a * a * a - 6.0f * a * a + 4.0f) / 6.0f; }
float krvl_w2(float a) { return (-3.0f * a * a * a + 3.0f * a * a + 3.0f * a + 1.0f) / 6.0f; }
float krvl_w3(float a) { return a * a * a / 6.0f; }

float4 KRVL_OVERLOADABLE cubicFilter(float a, float4 c0, float4 c1, float4 c2, float4 c3) {
    return c0 * krvl_w0(a) + c1 * krvl_w1(a) + c2 * krvl_w2(a) + c3 * krvl_w3(a);
}
float KRVL_OVERLOADABLE cubicFilter(float a, float c0, float c1, float c2, float c3) {
    return c0 * krvl_w0(a) + c1 * krvl_w1(a) + c2 * krvl_w2(a) + c3 * krvl_w3(a);
}

float4 tex2D_bicubic(read_texture2d image, float x, float y) {
    const float xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const float px = floor(xs);
    const float py = floor(ys);
    const float fx = xs - px;
    const float fy = ys - py;
    const int ix = (int)px;
    const int iy = (int)py;
    float4 rows[4];
    for (int r = -1; r <= 2; ++r) {
        rows[r + 1] = cubicFilter(fx, read_image(image, (int2)(ix - 1, iy + r)), read_image(image, (int2)(ix, iy + r)),
                                  read_image(image, (int2)(ix + 1, iy + r)), read_image(image, (int2)(ix + 2, iy + r)));
    }
    return cubicFilter(fy, rows[0], rows[1], rows[2], rows[3]);
}

/// As tex2D_bicubic, but each of the sixteen reads is a filtered normalised read, mirrored
/// beyond the borders.
float4 tex2D_smooth_bicubic(read_texture2d image, float x, float y) {
    const float xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const float px = floor(xs);
    const float py = floor(ys);
    const float fx = xs - px;
    const float fy = ys - py;
    const float sx = 1.0f / (float)max(texture_width(image) - 1, 1);
    const float sy = 1.0f / (float)max(texture_height(image) - 1, 1);
    float4 rows[4];
    for (int r = -1; r <= 2; ++r) {
        const float v = (py + (float)r) * sy;
        rows[r + 1] = cubicFilter(fx, read_image(image, (float2)((px - 1.0f) * sx, v)),
                                  read_image(image, (float2)(px * sx, v)),
                                  read_image(image, (float2)((px + 1.0f) * sx, v)),
                                  read_image(image, (float2)((px + 2.0f) * sx, v)));
    }
    return cubicFilter(fy, rows[0], rows[1], rows[2], rows[3]);
}

/// Mean of the 3 x 3 block around the texel; alpha is always 1.
float4 tex2D_box_average(read_texture2d image, float x, float y) {
    const int2 centre = (int2)((int)floor(x - KRVL_SAMPLING_OFFSET), (int)floor(y - KRVL_SAMPLING_OFFSET));
    float4 sum = (float4)(0.0f);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += read_image(image, centre + (int2)(i, j));
    return (float4)(sum.xyz * (1.0f / 9.0f), 1.0f);
}

/// A single-channel float buffer of size.x x size.y values; 0 outside the buffer.
float read_channel(__global const float* buffer, int2 size, int2 gid) {
    const int index = gid.y * size.x + gid.x;
    if (index < 0 || index >= size.x * size.y) return 0.0f;
    return buffer[index];
}

float channel_bicubic(__global const float* buffer, int2 size, float x, float y) {
    const float xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const float px = floor(xs);
    const float py = floor(ys);
    const float fx = xs - px;
    const float fy = ys - py;
    const int ix = (int)px;
    const int iy = (int)py;
    float rows[4];
    for (int r = -1; r <= 2; ++r) {
        rows[r + 1] = cubicFilter(fx, read_channel(buffer, size, (int2)(ix - 1, iy + r)),
                                  read_channel(buffer, size, (int2)(ix, iy + r)),
                                  read_channel(buffer, size, (int2)(ix + 1, iy + r)),
                                  read_channel(buffer, size, (int2)(ix + 2, iy + r)));
    }
    return cubicFilter(fy, rows[0], rows[1], rows[2], rows[3]);
}

/// Corner-aligned position of destination texel gid in a source: the first and last texels of a
/// row map onto the first and last source texels. A destination one texel wide (or high) maps
/// onto the middle of the source along that axis.
float2 mapped_position(int2 source_size, int2 destination_size, int2 gid) {
    const float2 span = convert_float2(source_size - 1);
    const float x = destination_size.x > 1 ? (float)gid.x / (float)(destination_size.x - 1) * span.x : 0.5f * span.x;
    const float y = destination_size.y > 1 ? (float)gid.y / (float)(destination_size.y - 1) * span.y : 0.5f * span.y;
    return (float2)(x, y);
}

#define KRVL_SAMPLED_COLOR(name, read)                                                              \
    float4 name(read_texture2d source, int2 destination_size, int2 gid) {                           \
        const int2 source_size = (int2)(texture_width(source), texture_height(source));             \
        if (all(source_size == destination_size)) return read_image(source, gid);                   \
        const float2 p = mapped_position(source_size, destination_size, gid);                       \
        return read(source, p.x, p.y);                                                              \
    }
/// The colour of the source at destination texel gid: an exact read when the sizes are equal,
/// else a read at the mapped position.
KRVL_SAMPLED_COLOR(sampled_color, tex2D_bilinear)
KRVL_SAMPLED_COLOR(bicubic_sampled_color, tex2D_bicubic)
KRVL_SAMPLED_COLOR(smooth_bicubic_sampled_color, tex2D_smooth_bicubic)
KRVL_SAMPLED_COLOR(box_average_sampled_color, tex2D_box_average)
#undef KRVL_SAMPLED_COLOR

#endif
