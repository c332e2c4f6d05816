// Vignette: the picture darkened (or lightened) by an exposure in stops towards its edges, with a
// smooth ramp between two radii around a movable centre, composited over the input with an
// opacity. Host class: VignetteKernel (framework/look/VignetteKernel.h).
#ifndef KORVELL_SHADERS_SHARED_VIGNETTE_H
#define KORVELL_SHADERS_SHARED_VIGNETTE_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"

/// 0 at or inside `start`, 1 at or beyond `end`, Hermite 3t^2 - 2t^3 between. Written out because
/// the built-in smoothstep is undefined for reversed edges, which a negative feather gives.
float krvl_vignette_ramp(float start, float end, float d) {
    const float t = clamp((d - start) / (end - start), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Distances are measured in units of the full frame's height (x is scaled by its aspect), so
/// with ratio 0 the lines of equal distance are circles in pixels; a positive ratio stretches x
/// (an upright ellipse), a negative one y. The destination covers the region roi_min..roi_max
/// of the full frame; an empty region or one reaching outside [0, 1] means the whole frame.
/// Pixels above or below the gate (gate_offset_y, gate_height) measure from a centre shifted by
/// the gate's height and border; gate_left and gate_right are not read.
__kernel void kernel_vignette(read_texture2d source, write_texture2d destination, float2 center_point,
                              float start_point, float end_point, float exposure, float ratio, float opacity,
                              int gate_height, int gate_offset_y, int gate_border_y, int gate_left, int gate_right,
                              float2 roi_min, float2 roi_max) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)gate_left;
    (void)gate_right;
    const float4 in_color = sampled_color(source, tex.size, tex.gid);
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

    const float2 gid_center = convert_float2(tex.gid) + 0.5f;
    const float2 uv_orig = roi_min + gid_center / (float2)(w, h) * roi_size;

    const float scale_u = (roi_h * w) / fmax(roi_w * h, eps);
    const float2 ellipse_scale = ratio < 0.0f ? (float2)(1.0f, 1.0f - ratio) : (float2)(1.0f + ratio, 1.0f);
    const float2 final_scale = (float2)(scale_u, 1.0f) * ellipse_scale;
    const float2 coords = uv_orig * final_scale;
    float2 center = center_point * final_scale;

    const float full_height = h / roi_h;
    const float full_center_y = gid_center.y / fmax(roi_h, eps) + roi_min.y * full_height;
    const float gate_shift = (float)(gate_height + gate_border_y) / fmax(full_height, eps) * final_scale.y;
    if (full_center_y < (float)gate_offset_y) center.y -= gate_shift;
    else if (full_center_y >= (float)(gate_height + gate_offset_y)) center.y += gate_shift;

    const float percent = krvl_vignette_ramp(start_point, end_point, distance(coords, center));
    const float3 rgb = mix(in_color.xyz, in_color.xyz * exp2(exposure), percent);
    write_image(destination, blend(in_color, (float4)(rgb, in_color.w), KRVL_Normal, (float4)(opacity)), tex.gid);
}

#endif
