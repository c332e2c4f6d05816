// The derivative edge mask. Host class: EdgesDetector (gpu/filters/EdgesDetector.h).
#ifndef KORVELL_SHADERS_SHARED_EDGES_DETECTOR_H
#define KORVELL_SHADERS_SHARED_EDGES_DETECTOR_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// Red: horizontal gradient squared, green: vertical, blue: 1 where both meet strongly (a corner),
/// alpha: the soft corner value; all tripled and clamped to [0, 1]. Pixels brighter than 1 are
/// damped so highlights do not read as edges. `radius` is the distance of the 3 x 3 samples in
/// pixels.
__kernel void kernel_derivative_edges(read_texture2d source, write_texture2d destination, float radius,
                                      float edgeStrength) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 uv = get_texel_coords(tex);
    const KRVL_Kernel3x3Colors k = make_Kernel3x3Colors(source, uv, radius);
    const float luma = lum(sampled_color(source, tex.size, tex.gid).xyz);
    const float mask = clamp(exp(1.0f - luma * luma), 0.0f, 1.0f);
    const float vd = left_luma(k.bottom) + center_luma(k.bottom) + right_luma(k.bottom) - left_luma(k.top) -
                     center_luma(k.top) - right_luma(k.top);
    const float hd = right_luma(k.top) + right_luma(k.mid) + right_luma(k.bottom) - left_luma(k.top) -
                     left_luma(k.mid) - left_luma(k.bottom);
    const float x = hd * hd * edgeStrength * mask;
    const float y = vd * vd * edgeStrength * mask;
    float z = x * y;
    const float o = z;
    if (z > 0.02f) z = 1.0f;
    write_image(destination, clamp(clamp((float4)(x, y, z, o), 0.0f, 1.0f) * 3.0f, 0.0f, 1.0f), tex.gid);
}

#endif
