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

// Lanes of single-channel planes (row after row of floats): a work item's KRVL_LANES values of a row.

/// Lane k's int: (0, 1, ..., KRVL_LANES - 1) and the int lanes of a gather.
typedef union {
    krvl_int_lanes v;
    int s[KRVL_LANES];
} lanes_int_array;

krvl_int_lanes lanes_int_index(void) { return convert_int_lanes(krvl_lane_index()); }

/// Values x .. x + KRVL_LANES - 1 of a row of `width` values; those beyond its end read the last.
krvl_lanes lanes_plane_read(__global const float* row, int x, int width) {
    krvl_lane_array v;
    if (x + KRVL_LANES <= width) {
#pragma unroll
        for (int k = 0; k < KRVL_LANES; ++k) v.s[k] = row[x + k];
    } else {
#pragma unroll
        for (int k = 0; k < KRVL_LANES; ++k) v.s[k] = row[min(x + k, width - 1)];
    }
    return v.v;
}

/// Value x_k of a row for each lane k (every x_k inside the row).
krvl_lanes lanes_plane_gather(__global const float* row, krvl_int_lanes x) {
    lanes_int_array i;
    i.v = x;
    krvl_lane_array v;
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k) v.s[k] = row[i.s[k]];
    return v.v;
}

/// Writes values x .. x + KRVL_LANES - 1 of a row of `width` values; none beyond its end.
void lanes_plane_write(__global float* row, int x, int width, krvl_lanes value) {
    krvl_lane_array v;
    v.v = value;
    if (x + KRVL_LANES <= width) {
#pragma unroll
        for (int k = 0; k < KRVL_LANES; ++k) row[x + k] = v.s[k];
    } else {
        for (int k = 0; k < width - x; ++k) row[x + k] = v.s[k];
    }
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

// The reads above lane by lane (the lanes of gpu/kernels/texture.h): every lane reads at its own
// column x, all on one row y, so the vertical weights and rows are the work item's once. Each
// formula is its float4 counterpart's, in the same order, channel by channel.

/// One channel of tex2D_bilinear's two lerps along x and one along y.
krvl_lanes lanes_bilinear_channel(krvl_lanes c00, krvl_lanes c10, krvl_lanes c01, krvl_lanes c11, krvl_lanes px,
                                  float py) {
    const krvl_lanes c1 = c00 + (c10 - c00) * px;
    const krvl_lanes c2 = c01 + (c11 - c01) * px;
    return c1 + (c2 - c1) * py;
}

/// tex2D_bilinear of each lane at (x, y).
krvl_lanes4 lanes_bilinear(read_texture2d image, krvl_lanes x, float y) {
    const krvl_lanes xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const krvl_lanes u = floor(xs);
    const float v = floor(ys);
    const krvl_lanes px = xs - u;
    const float py = ys - v;
    const krvl_int_lanes i = convert_int_lanes(u);
    const int j = (int)v;
    krvl_lanes4 c00, c10, c01, c11;
    read_lanes_pair(image, i, j, &c00, &c10);
    read_lanes_pair(image, i, j + 1, &c01, &c11);
    return (krvl_lanes4){lanes_bilinear_channel(c00.x, c10.x, c01.x, c11.x, px, py),
                         lanes_bilinear_channel(c00.y, c10.y, c01.y, c11.y, px, py),
                         lanes_bilinear_channel(c00.z, c10.z, c01.z, c11.z, px, py),
                         lanes_bilinear_channel(c00.w, c10.w, c01.w, c11.w, px, py)};
}

// krvl_w0 .. krvl_w3 over lanes.
krvl_lanes lanes_cubic_w0(krvl_lanes a) { return (1.0f - a) * (1.0f - a) * (1.0f - a) / 6.0f; }
krvl_lanes lanes_cubic_w1(krvl_lanes a) { return (3.0f * a * a * a - 6.0f * a * a + 4.0f) / 6.0f; }
krvl_lanes lanes_cubic_w2(krvl_lanes a) { return (-3.0f * a * a * a + 3.0f * a * a + 3.0f * a + 1.0f) / 6.0f; }
krvl_lanes lanes_cubic_w3(krvl_lanes a) { return a * a * a / 6.0f; }

/// cubicFilter of four lane texels with weights given once.
krvl_lanes4 lanes_cubic_filter(krvl_lanes4 c0, krvl_lanes4 c1, krvl_lanes4 c2, krvl_lanes4 c3, krvl_lanes w0,
                               krvl_lanes w1, krvl_lanes w2, krvl_lanes w3) {
    return (krvl_lanes4){c0.x * w0 + c1.x * w1 + c2.x * w2 + c3.x * w3, c0.y * w0 + c1.y * w1 + c2.y * w2 + c3.y * w3,
                         c0.z * w0 + c1.z * w1 + c2.z * w2 + c3.z * w3, c0.w * w0 + c1.w * w1 + c2.w * w2 + c3.w * w3};
}

/// tex2D_bicubic of each lane at (x, y).
krvl_lanes4 lanes_bicubic(read_texture2d image, krvl_lanes x, float y) {
    const krvl_lanes xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const krvl_lanes px = floor(xs);
    const float py = floor(ys);
    const krvl_lanes fx = xs - px;
    const float fy = ys - py;
    const krvl_int_lanes ix = convert_int_lanes(px);
    const int iy = (int)py;
    const krvl_lanes wx0 = lanes_cubic_w0(fx), wx1 = lanes_cubic_w1(fx), wx2 = lanes_cubic_w2(fx),
                     wx3 = lanes_cubic_w3(fx);
    krvl_lanes4 rows[4];
    for (int r = -1; r <= 2; ++r) {
        rows[r + 1] = lanes_cubic_filter(read_lanes_at(image, ix - 1, iy + r), read_lanes_at(image, ix, iy + r),
                                         read_lanes_at(image, ix + 1, iy + r), read_lanes_at(image, ix + 2, iy + r),
                                         wx0, wx1, wx2, wx3);
    }
    return lanes_cubic_filter(rows[0], rows[1], rows[2], rows[3], (krvl_lanes)(krvl_w0(fy)),
                              (krvl_lanes)(krvl_w1(fy)), (krvl_lanes)(krvl_w2(fy)), (krvl_lanes)(krvl_w3(fy)));
}

/// tex2D_smooth_bicubic of each lane at (x, y), lane after lane: sixteen filtered reads each, a
/// mode no film chain uses.
krvl_lanes4 lanes_smooth_bicubic(read_texture2d image, krvl_lanes x, float y) {
    krvl_lane_array column;
    column.v = x;
    krvl_lanes4 c;
    c.x = c.y = c.z = c.w = (krvl_lanes)(0.0f);
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k) c = set_lane_texel(c, k, tex2D_smooth_bicubic(image, column.s[k], y));
    return c;
}

/// tex2D_box_average of each lane at (x, y).
krvl_lanes4 lanes_box_average(read_texture2d image, krvl_lanes x, float y) {
    const krvl_int_lanes cx = convert_int_lanes(floor(x - KRVL_SAMPLING_OFFSET));
    const int cy = (int)floor(y - KRVL_SAMPLING_OFFSET);
    krvl_lanes4 sum;
    sum.x = sum.y = sum.z = (krvl_lanes)(0.0f);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const krvl_lanes4 t = read_lanes_at(image, cx + i, cy + j);
            sum.x += t.x;
            sum.y += t.y;
            sum.z += t.z;
        }
    sum.x *= 1.0f / 9.0f;
    sum.y *= 1.0f / 9.0f;
    sum.z *= 1.0f / 9.0f;
    sum.w = (krvl_lanes)(1.0f);
    return sum;
}

/// mapped_position of the lanes' columns gid.x, gid.x + 1, ... (x) on row gid.y (y).
void lanes_mapped_position(int2 source_size, int2 destination_size, int2 gid, krvl_lanes* x, float* y) {
    const float2 span = convert_float2(source_size - 1);
    *x = destination_size.x > 1 ? ((float)gid.x + krvl_lane_index()) / (float)(destination_size.x - 1) * span.x
                                : (krvl_lanes)(0.5f * span.x);
    *y = destination_size.y > 1 ? (float)gid.y / (float)(destination_size.y - 1) * span.y : 0.5f * span.y;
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

#define KRVL_LANES_SAMPLED_COLOR(name, read)                                                        \
    krvl_lanes4 name(read_texture2d source, int2 destination_size, int2 gid) {                      \
        const int2 source_size = (int2)(texture_width(source), texture_height(source));             \
        if (all(source_size == destination_size)) return read_lanes(source, gid);                   \
        krvl_lanes x;                                                                               \
        float y;                                                                                    \
        lanes_mapped_position(source_size, destination_size, gid, &x, &y);                          \
        return read(source, x, y);                                                                  \
    }
/// The sampled colours of the lanes of a work item at gid (lanes_sampled_color, for bilinear
/// reads, is in gpu/kernels/lanes.h).
KRVL_LANES_SAMPLED_COLOR(lanes_bilinear_sampled_color, lanes_bilinear)
KRVL_LANES_SAMPLED_COLOR(lanes_bicubic_sampled_color, lanes_bicubic)
KRVL_LANES_SAMPLED_COLOR(lanes_smooth_bicubic_sampled_color, lanes_smooth_bicubic)
KRVL_LANES_SAMPLED_COLOR(lanes_box_average_sampled_color, lanes_box_average)
#undef KRVL_LANES_SAMPLED_COLOR

#endif
