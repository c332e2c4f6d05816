// Output opacity: the processed frame mixed back with the unprocessed one. Host class:
// OutputBlendKernel (framework/look/OutputBlendKernel.h).
#ifndef KORVELL_SHADERS_SHARED_OUTPUT_BLEND_H
#define KORVELL_SHADERS_SHARED_OUTPUT_BLEND_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// inTexture: the processed frame; source: the unprocessed frame, whose alpha is written.
__kernel void kernel_korvell_output_blend(read_texture2d inTexture, write_texture2d outTexture, read_texture2d source,
                                          float opacity) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 in = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    const float4 unprocessed = bounded_color(sampled_color(source, tex.size, tex.gid));
    write_image(outTexture, (float4)(mix(unprocessed.xyz, in.xyz, opacity), unprocessed.w), tex.gid);
}

#endif
