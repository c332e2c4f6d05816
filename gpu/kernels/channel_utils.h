// Split of a texture into single-channel planes and merge back. Host classes: ChannelsInput and
// ChannelsOutput (gpu/channels/ChannelsInput.h, gpu/channels/ChannelsOutput.h). A plane is channel_w x channel_h
// floats, row after row.
#ifndef KORVELL_KERNELS_CHANNEL_UTILS_H
#define KORVELL_KERNELS_CHANNEL_UTILS_H

#include "gpu/kernels/cmath.h"
#include "gpu/kernels/resample.h"

/// The bicubic B-spline read of tex2D_bicubic on a plane at each lane's (x, y), clamped to its
/// edges: a zero (or the neighbouring row) read beyond the edge would darken and smear the borders
/// of an upscaled plane. The lanes share the rows.
krvl_lanes lanes_plane_bicubic(__global const float* plane, int2 size, krvl_lanes x, float y) {
    const krvl_lanes xs = x - KRVL_SAMPLING_OFFSET;
    const float ys = y - KRVL_SAMPLING_OFFSET;
    const krvl_lanes px = floor(xs);
    const float py = floor(ys);
    const krvl_int_lanes ix = convert_int_lanes(px);
    const int iy = (int)py;
    const krvl_lanes fx = xs - px;
    const krvl_lanes wx0 = lanes_cubic_w0(fx), wx1 = lanes_cubic_w1(fx), wx2 = lanes_cubic_w2(fx),
                     wx3 = lanes_cubic_w3(fx);
    const krvl_int_lanes i0 = clamp(ix - 1, 0, size.x - 1), i1 = clamp(ix, 0, size.x - 1);
    const krvl_int_lanes i2 = clamp(ix + 1, 0, size.x - 1), i3 = clamp(ix + 2, 0, size.x - 1);
    krvl_lanes rows[4];
    for (int r = -1; r <= 2; ++r) {
        __global const float* row = plane + clamp(iy + r, 0, size.y - 1) * size.x;
        rows[r + 1] = lanes_plane_gather(row, i0) * wx0 + lanes_plane_gather(row, i1) * wx1 +
                      lanes_plane_gather(row, i2) * wx2 + lanes_plane_gather(row, i3) * wx3;
    }
    const float fy = ys - py;
    return rows[0] * krvl_w0(fy) + rows[1] * krvl_w1(fy) + rows[2] * krvl_w2(fy) + rows[3] * krvl_w3(fy);
}

/// The plane transform at full opacity, each lane; `trtype` 0 log, 1 power.
krvl_lanes lanes_channel_transform(krvl_lanes v, float slope, float offset, int direction, int trtype) {
    return trtype == KRVL_log_linear ? linear_log(v, slope, offset, (KRVL_TransformDirection)direction)
                                     : linear_pow(v, slope, offset, (KRVL_TransformDirection)direction);
}

/// Channel `index` (0 red .. 3 alpha) of each lane.
krvl_lanes lanes_component(krvl_lanes4 c, int index) {
    return index == 0 ? c.x : index == 1 ? c.y : index == 2 ? c.z : c.w;
}

/// `direction` is a KRVL_TransformDirection, `trtype` a KRVL_TransformType. Lane-wise
/// (gpu/kernels/lanes.h): a work item writes KRVL_LANES values of a plane row.
__kernel void image_to_one_channel(read_texture2d source, __global float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   int direction, int trtype) {
    const int x = krvl_lanes_x();
    const int y = get_global_id(1);
    if (x >= channel_w || y >= channel_h || channel_index < 0 || channel_index >= 4) return;
    krvl_lanes v = lanes_component(lanes_bilinear_sampled_color(source, (int2)(channel_w, channel_h), (int2)(x, y)),
                                   channel_index);
    if (transform) v = lanes_channel_transform(v, slope, offset, direction, trtype);
    lanes_plane_write(channel + y * channel_w, x, channel_w, v);
}

/// Replaces one channel of `image` in place. One read_write image rather than the same image bound
/// as read-only and write-only (undefined in OpenCL); each work item touches only its own texels.
/// Lane-wise (gpu/kernels/lanes.h).
__kernel void one_channel_to_image(read_write_texture2d image, __global const float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   int direction, int trtype) {
    const Texel2d tex = KRVL_LANES2D(image);
    if (!get_texel_boundary(tex) || channel_index < 0 || channel_index >= 4) return;
    krvl_lanes4 color = read_lanes(image, tex.gid);
    krvl_lanes v;
    if (channel_w == tex.size.x && channel_h == tex.size.y) {
        v = lanes_plane_read(channel + tex.gid.y * channel_w, tex.gid.x, channel_w);
    } else {
        // Stretched by the size ratio, not corner-aligned.
        v = lanes_plane_bicubic(channel, (int2)(channel_w, channel_h),
                                ((float)tex.gid.x + krvl_lane_index()) * (float)channel_w / (float)tex.size.x,
                                (float)tex.gid.y * (float)channel_h / (float)tex.size.y);
    }
    if (transform) v = lanes_channel_transform(v, slope, offset, direction, trtype);
    if (channel_index == 0) color.x = v;
    else if (channel_index == 1) color.y = v;
    else if (channel_index == 2) color.z = v;
    else color.w = v;
    write_lanes(image, color, tex.gid);
}

#endif
