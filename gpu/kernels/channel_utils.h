// Split of a texture into single-channel planes and merge back. Host classes: ChannelsInput and
// ChannelsOutput (gpu/channels/ChannelsInput.h, gpu/channels/ChannelsOutput.h). A plane is channel_w x channel_h
// floats, row after row.
#ifndef KORVELL_KERNELS_CHANNEL_UTILS_H
#define KORVELL_KERNELS_CHANNEL_UTILS_H

#include "gpu/kernels/cmath.h"
#include "gpu/kernels/resample.h"

float krvl_component(float4 c, int index) {
    switch (index) {
        case 0: return c.x;
        case 1: return c.y;
        case 2: return c.z;
        default: return c.w;
    }
}

float4 krvl_with_component(float4 c, int index, float v) {
    switch (index) {
        case 0: c.x = v; break;
        case 1: c.y = v; break;
        case 2: c.z = v; break;
        default: c.w = v; break;
    }
    return c;
}

/// A plane texel with both coordinates clamped to the plane.
float krvl_plane_texel(__global const float* plane, int2 size, int x, int y) {
    return plane[clamp(y, 0, size.y - 1) * size.x + clamp(x, 0, size.x - 1)];
}

/// The bicubic B-spline read of tex2D_bicubic on a plane, clamped to its edges: a zero (or the
/// neighbouring row) read beyond the edge would darken and smear the borders of an upscaled plane.
float krvl_plane_bicubic(__global const float* plane, int2 size, float x, float y) {
    const float xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const float px = floor(xs);
    const float py = floor(ys);
    const int ix = (int)px;
    const int iy = (int)py;
    float rows[4];
    for (int r = -1; r <= 2; ++r) {
        rows[r + 1] = cubicFilter(xs - px, krvl_plane_texel(plane, size, ix - 1, iy + r),
                                  krvl_plane_texel(plane, size, ix, iy + r), krvl_plane_texel(plane, size, ix + 1, iy + r),
                                  krvl_plane_texel(plane, size, ix + 2, iy + r));
    }
    return cubicFilter(ys - py, rows[0], rows[1], rows[2], rows[3]);
}

/// The plane transform at full opacity; `trtype` 0 log, 1 power.
float krvl_channel_transform(float v, float slope, float offset, int direction, int trtype) {
    return trtype == KRVL_log_linear ? linear_log(v, slope, offset, (KRVL_TransformDirection)direction)
                                     : linear_pow(v, slope, offset, (KRVL_TransformDirection)direction);
}

/// `direction` is a KRVL_TransformDirection, `trtype` a KRVL_TransformType.
__kernel void image_to_one_channel(read_texture2d source, __global float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   int direction, int trtype) {
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= channel_w || y >= channel_h || channel_index < 0 || channel_index >= 4) return;
    float v = krvl_component(sampled_color(source, (int2)(channel_w, channel_h), (int2)(x, y)), channel_index);
    if (transform) v = krvl_channel_transform(v, slope, offset, direction, trtype);
    channel[y * channel_w + x] = v;
}

/// Replaces one channel of `image` in place. One read_write image rather than the same image bound
/// as read-only and write-only (undefined in OpenCL); each work item touches only its own texel.
__kernel void one_channel_to_image(read_write_texture2d image, __global const float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   int direction, int trtype) {
    const Texel2d tex = KRVL_TEXEL2D(image);
    if (!get_texel_boundary(tex) || channel_index < 0 || channel_index >= 4) return;
    const float4 color = read_image(image, tex.gid);
    float v;
    if (channel_w == tex.size.x && channel_h == tex.size.y) {
        v = channel[tex.gid.y * channel_w + tex.gid.x];
    } else {
        // Stretched by the size ratio, not corner-aligned.
        v = krvl_plane_bicubic(channel, (int2)(channel_w, channel_h),
                            (float)tex.gid.x * (float)channel_w / (float)tex.size.x,
                            (float)tex.gid.y * (float)channel_h / (float)tex.size.y);
    }
    if (transform) v = krvl_channel_transform(v, slope, offset, direction, trtype);
    write_image(image, krvl_with_component(color, channel_index, v), tex.gid);
}

#endif
