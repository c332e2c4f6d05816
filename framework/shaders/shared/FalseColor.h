// The false-colour exposure monitor. Host class: FalseColorsKernel
// (framework/look/FalseColorsKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FALSE_COLOR_H
#define KORVELL_SHADERS_SHARED_FALSE_COLOR_H

#include "gpu/kernels/lib.h"

/// The palette entry of a Rec.709 luminance: (int)(luminance x (levels - 1)) clamped to the
/// palette, so only a luminance of 1 or more reaches the last entry. The conversion saturates:
/// a huge or infinite luminance gives the last entry, a negative one (or NaN) the first.
int false_color_index(float luminance, int levels) {
    return clamp(convert_int_sat_rtz(luminance * (float)(levels - 1)), 0, levels - 1);
}

/// color_map: levels x (r, g, b). Alpha is kept.
__kernel void kernel_falseColor(read_texture2d inTexture, write_texture2d outTexture, __global float* color_map,
                                int levels) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 inColor = sampled_color(inTexture, tex.size, tex.gid);
    const int index = false_color_index(dot(inColor.xyz, kIMP_Y_YUV_factor), levels);
    const float3 rgb = (float3)(color_map[3 * index], color_map[3 * index + 1], color_map[3 * index + 2]);
    write_image(outTexture, (float4)(rgb, inColor.w), tex.gid);
}

#endif
