// The clipping monitor. Host class: ClippingColorsKernel (framework/look/ClippingColorsKernel.h).
#ifndef KORVELL_SHADERS_SHARED_CLIPPING_COLORS_H
#define KORVELL_SHADERS_SHARED_CLIPPING_COLORS_H

#include "gpu/kernels/lib.h"

/// Rec.601 luma at or below `low`: blue; else at or above `high`: red; alpha kept. The low test
/// comes first.
__kernel void kernel_clipping_colors(read_texture2d inTexture, write_texture2d outTexture, float low, float high) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 inColor = sampled_color(inTexture, tex.size, tex.gid);
    const float luminance = dot(inColor.xyz, kIMP_Y_YCbCr_factor);
    float4 out = inColor;
    if (luminance <= low) {
        out = (float4)(0.0f, 0.0f, 1.0f, inColor.w);
    } else if (luminance >= high) {
        out = (float4)(1.0f, 0.0f, 0.0f, inColor.w);
    }
    write_image(outTexture, out, tex.gid);
}

#endif
