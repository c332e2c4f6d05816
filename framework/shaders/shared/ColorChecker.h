// A colour-checker chart painted from its table of CIE Lab patches. No host class runs it; it is
// part of the kernel source all the same.
#ifndef KORVELL_SHADERS_SHARED_COLOR_CHECKER_H
#define KORVELL_SHADERS_SHARED_COLOR_CHECKER_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/ColorUtils.h"
#include "framework/shaders/shared/KernelUtils.h"

/// color_map: rows x cols (L, a, b) triples, row by row; table row 0 is painted at the bottom.
/// inTexture is not read. The first pixel row lies past the table and stays black.
__kernel void kernel_color_checker(read_texture2d inTexture, write_texture2d outTexture, __global float* color_map,
                                   int rows, int cols) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    float4 color = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    const float2 size = convert_float2(tex.size);
    const float2 uv = mat2x2_mul_vec2((float4)(1.0f, 0.0f, 0.0f, 1.0f), convert_float2(tex.gid) / size - 0.5f);
    const float2 coords = uv + 0.5f;
    const int x = (int)floor(coords.x * (float)cols);
    const int y = (int)floor((1.0f - coords.y) * (float)rows);
    const int index = y * cols + x;
    if (index >= 0 && index < rows * cols) {
        const float3 lab = (float3)(color_map[3 * index], color_map[3 * index + 1], color_map[3 * index + 2]);
        color = (float4)(IMPlab2rgb(lab), 1.0f);
    }
    write_image(outTexture, color, tex.gid);
}

#endif
