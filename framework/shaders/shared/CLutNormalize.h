// Film-profile normalisation: the picture re-encoded between the Rec.709 transfer curve and the
// sRGB curve before a film profile is applied. Host class: FilmNormalizeKernel
// (framework/look/CLutNormalize.h).
#ifndef KORVELL_SHADERS_SHARED_CLUT_NORMALIZE_H
#define KORVELL_SHADERS_SHARED_CLUT_NORMALIZE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/ColorUtils.h"

/// direction 0: the Rec.709 curve decoded, then the sRGB curve applied. Otherwise the Rec.709
/// curve applied, then the sRGB curve decoded (not the inverse of direction 0). Alpha passes.
__kernel void kernel_korvell_clut_normalize(read_texture2d inTexture, write_texture2d outTexture, uint direction) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 color = sampled_color(inTexture, tex.size, tex.gid);
    const float3 rgb = direction == 0 ? IMPrgb2srgb(rec709_gamma22_to_rec709_linear(color.xyz))
                                      : IMPsrgb2rgb(rec709_linear_to_rec709_gamma22(color.xyz));
    write_image(outTexture, (float4)(rgb, color.w), tex.gid);
}

#endif
