// Chromatic-aberration reduction kernels. Host class of kernel_saturation_average:
// SaturationAverage (gpu/SaturationAverage.h).
#ifndef KORVELL_SHADERS_SHARED_CA_REDUCTION_H
#define KORVELL_SHADERS_SHARED_CA_REDUCTION_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/ColorUtils.h"

/// The centre's colour with its Lab a* and b* replaced by their mean over the 2 size + 1 texels
/// at g + j step (clamped reads); L* and alpha are the centre's.
__kernel void kernel_saturation_average(read_texture2d source, write_texture2d destination, int size,
                                        int2 step) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const int2 g = morph_source_texel((int2)(texture_width(source), texture_height(source)), tex.size, tex.gid);
    float2 ab = (float2)(0.0f);
    for (int j = -size; j <= size; ++j) ab += IMPrgb2lab(read_image(source, g + j * step).xyz).yz;
    ab /= (float)(2 * size + 1);
    const float4 centre = read_image(source, g);
    const float3 lab = (float3)(IMPrgb2lab(centre.xyz).x, ab);
    write_image(destination, (float4)(IMPlab2rgb(lab), centre.w), tex.gid);
}

#endif
