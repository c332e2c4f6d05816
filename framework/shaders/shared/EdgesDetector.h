// The derivative edge mask. Host class: EdgesDetector (gpu/filters/EdgesDetector.h).
#ifndef KORVELL_SHADERS_SHARED_EDGES_DETECTOR_H
#define KORVELL_SHADERS_SHARED_EDGES_DETECTOR_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// The luma of each lane's filtered, mirrored read at (s, t), normalised.
krvl_lanes lanes_edges_luma(read_texture2d source, krvl_lanes s, float t) {
    return lanes3_dot(lanes_rgb(read_lanes_linear(source, s, (krvl_lanes)(t))), kIMP_Y_YCbCr_factor);
}

/// A value clamped to [0, 1], tripled and clamped again.
krvl_lanes lanes_tripled(krvl_lanes v) { return clamp(clamp(v, 0.0f, 1.0f) * 3.0f, 0.0f, 1.0f); }

/// Red: horizontal gradient squared, green: vertical, blue: 1 where both meet strongly (a corner),
/// alpha: the soft corner value; all tripled and clamped to [0, 1]. Pixels brighter than 1 are
/// damped so highlights do not read as edges. `radius` is the distance of the 3 x 3 samples in
/// pixels (the centre sample is not needed). Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_derivative_edges(read_texture2d source, write_texture2d destination, float radius,
                                      float edgeStrength) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    // Corner-aligned coordinates; exact divisions, so that the lanes sample where one texel does.
    const krvl_lanes u = tex.size.x > 1 ? lanes_divide((float)tex.gid.x + krvl_lane_index(), (float)(tex.size.x - 1))
                                        : (krvl_lanes)(0.0f);
    const float v = krvl_texel_coord(tex.gid.y, tex.size.y);
    const float rx = radius / (float)texture_width(source), ry = radius / (float)texture_height(source);
    const krvl_lanes left = u + (-rx), right = u + rx;
    const float top = v + (-ry), bottom = v + ry;
    const krvl_lanes top_left = lanes_edges_luma(source, left, top), top_right = lanes_edges_luma(source, right, top);
    const krvl_lanes bottom_left = lanes_edges_luma(source, left, bottom);
    const krvl_lanes bottom_right = lanes_edges_luma(source, right, bottom);
    const krvl_lanes vd = bottom_left + lanes_edges_luma(source, u, bottom) + bottom_right - top_left -
                          lanes_edges_luma(source, u, top) - top_right;
    const krvl_lanes hd = top_right + lanes_edges_luma(source, right, v) + bottom_right - top_left -
                          lanes_edges_luma(source, left, v) - bottom_left;

    const krvl_lanes luma = lanes3_dot(lanes_rgb(lanes_sampled_color(source, tex.size, tex.gid)), kIMP_Y_YCbCr_factor);
    const krvl_lanes mask = clamp(exp(1.0f - luma * luma), 0.0f, 1.0f);
    const krvl_lanes x = hd * hd * edgeStrength * mask;
    const krvl_lanes y = vd * vd * edgeStrength * mask;
    const krvl_lanes o = x * y;
    const krvl_lanes z = o > 0.02f ? (krvl_lanes)(1.0f) : o;
    write_lanes(destination,
                (krvl_lanes4){lanes_tripled(x), lanes_tripled(y), lanes_tripled(z), lanes_tripled(o)}, tex.gid);
}

#endif
