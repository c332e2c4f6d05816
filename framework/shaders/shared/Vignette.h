// Vignette: the picture darkened (or lightened) by an exposure in stops towards its edges, with a
// smooth ramp between two radii around a movable centre, composited over the input with an
// opacity. Host class: VignetteKernel (framework/look/VignetteKernel.h).
#ifndef KORVELL_SHADERS_SHARED_VIGNETTE_H
#define KORVELL_SHADERS_SHARED_VIGNETTE_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"

/// 0 at or inside `start`, 1 at or beyond `end`, Hermite 3t^2 - 2t^3 between. Written out because
/// the built-in smoothstep is undefined for reversed edges, which a negative feather gives.
krvl_lanes lanes_vignette_ramp(float start, float end, krvl_lanes d) {
    const krvl_lanes t = clamp((d - start) / (end - start), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Distances are measured in units of the full frame's height (x is scaled by its aspect), so
/// with ratio 0 the lines of equal distance are circles in pixels; a positive ratio stretches x
/// (an upright ellipse), a negative one y. The destination covers the region roi_min..roi_max
/// of the full frame; an empty region or one reaching outside [0, 1] means the whole frame.
/// Pixels above or below the gate (gate_offset_y, gate_height) measure from a centre shifted by
/// the gate's height and border; gate_left and gate_right are not read. Lane-wise
/// (gpu/kernels/lanes.h): the lanes share the row, so only their horizontal distance differs.
__kernel void kernel_vignette(read_texture2d source, write_texture2d destination, float2 center_point,
                              float start_point, float end_point, float exposure, float ratio, float opacity,
                              int gate_height, int gate_offset_y, int gate_border_y, int gate_left, int gate_right,
                              float2 roi_min, float2 roi_max) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)gate_left;
    (void)gate_right;
    const krvl_lanes4 in_color = lanes_sampled_color(source, tex.size, tex.gid);
    const float w = (float)tex.size.x;
    const float h = (float)tex.size.y;

    float2 roi_size = roi_max - roi_min;
    if (roi_size.x <= 0.0f || roi_size.y <= 0.0f || roi_min.x < 0.0f || roi_min.y < 0.0f || roi_max.x > 1.0f ||
        roi_max.y > 1.0f) {
        roi_min = (float2)(0.0f);
        roi_size = (float2)(1.0f);
    }
    const float eps = 1e-8f;
    const float roi_w = fmax(roi_size.x, eps);
    const float roi_h = fmax(roi_size.y, eps);

    const krvl_lanes column_center = (float)tex.gid.x + krvl_lane_index() + 0.5f;
    const float row_center = (float)tex.gid.y + 0.5f;
    const krvl_lanes u = roi_min.x + column_center / w * roi_size.x;
    const float v = roi_min.y + row_center / h * roi_size.y;

    const float scale_u = (roi_h * w) / fmax(roi_w * h, eps);
    const float2 ellipse_scale = ratio < 0.0f ? (float2)(1.0f, 1.0f - ratio) : (float2)(1.0f + ratio, 1.0f);
    const float2 final_scale = (float2)(scale_u, 1.0f) * ellipse_scale;
    float2 center = center_point * final_scale;

    const float full_height = h / roi_h;
    const float full_center_y = row_center / fmax(roi_h, eps) + roi_min.y * full_height;
    const float gate_shift = (float)(gate_height + gate_border_y) / fmax(full_height, eps) * final_scale.y;
    if (full_center_y < (float)gate_offset_y) center.y -= gate_shift;
    else if (full_center_y >= (float)(gate_height + gate_offset_y)) center.y += gate_shift;

    const krvl_lanes dx = u * final_scale.x - center.x;
    const float dy = v * final_scale.y - center.y;
    const krvl_lanes percent = lanes_vignette_ramp(start_point, end_point, sqrt(dx * dx + dy * dy));
    const float gain = exp2(exposure);
    krvl_lanes4 shaded = in_color;
    shaded.x = mix(in_color.x, in_color.x * gain, percent);
    shaded.y = mix(in_color.y, in_color.y * gain, percent);
    shaded.z = mix(in_color.z, in_color.z * gain, percent);
    krvl_lanes4 alpha;
    alpha.x = alpha.y = alpha.z = alpha.w = (krvl_lanes)(opacity);
    write_lanes(destination, lanes_blend_rgba(in_color, shaded, KRVL_Normal, alpha), tex.gid);
}

#endif
