// The print's colour head: yellow, magenta and cyan filtration and split toning of shadows,
// midtones and highlights, with the input's lightness kept and the toning confined to the film
// gate. Host class: ColorHeadKernel (framework/look/ColorHeadKernel.h).
#ifndef KORVELL_SHADERS_SHARED_COLOR_HEAD_H
#define KORVELL_SHADERS_SHARED_COLOR_HEAD_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/ColorUtils.h"
#include "framework/shaders/shared/GrainUtils.h"
#include "framework/shaders/shared/KernelUtils.h"
#include "framework/shaders/shared/OverscanMask.h"
#include "framework/shaders/shared/WhiteBalance.h"

/// The colour's L* moved towards `lightness` by `preserve`, back in RGB (clipped to [0, 1]),
/// mixed in by `compensation`.
float3 color_head_preserve(float3 c, float lightness, float preserve, float compensation) {
    float3 lab = IMPrgb2lab(c);
    lab.x = mix(lab.x, lightness, preserve);
    return mix(c, IMPlab2rgb(lab), compensation);
}

/// A toned colour: the white balance of `c` by a tone's gains. A tone of 0 balances by the
/// identity (to five digits), so only the clip is left of it.
float3 color_head_tone(float3 c, float tone, float3 gains) {
    return tone == 0.0f ? clamp(c, 0.0f, 1.0f) : apply_white_balance(c, gains);
}

/// Filter densities -1..1; the tones are temperature offsets of the white balance (0 with
/// toning off); blending KRVL_Normal, or KRVL_Color to keep the input's luma. A mask wider and
/// taller than one texel keeps the toning out of the perforation holes, where it is 0.
__kernel void kernel_color_head(read_texture2d inTexture, write_texture2d outTexture, read_texture2d overscan_mask,
                                float yellow, float magenta, float cyan, float compensation, float preserve_exposure,
                                float shadows_tone, float midtones_tone, float highlights_tone, float opacity,
                                KRVL_BlendingMode blending) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    // What depends only on the arguments: the filters' colour offset (from the 8-bit dye
    // colours cyan (29, 203, 234), magenta (227, 24, 227), yellow (249, 227, 28)) and the
    // tones' gains.
    const float3 filters = ((1.0f - (float3)(29.0f, 203.0f, 234.0f) / 255.0f) * cyan +
                            (1.0f - (float3)(227.0f, 24.0f, 227.0f) / 255.0f) * magenta +
                            (1.0f - (float3)(249.0f, 227.0f, 28.0f) / 255.0f) * yellow) / 3.0f;
    const float3 shadows_gains = white_balance_gains(shadows_tone, 0.0f);
    const float3 midtones_gains = white_balance_gains(midtones_tone, 0.0f);
    const float3 highlights_gains = white_balance_gains(highlights_tone, 0.0f);

    const float4 color = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    const float3 rgb = color.xyz;
    const float lightness = IMPrgb2lab(rgb).x; // kept twice, computed once

    // 1 - ((1 - rgb) - filters)
    float3 result = color_head_preserve(rgb + filters, lightness, preserve_exposure, compensation);
    result = blend(rgb, result, blending, 1.0f);

    const float luma = dot(result, kIMP_Y_YUV_factor);
    const float shadows = get_split_opacity(luma, -0.05f, 0.3f);
    const float midtones = get_split_opacity(luma, 0.5f, 0.2f);
    const float highlights = get_split_opacity(luma, 1.0f, 0.2f);

    float3 toning = clamp(mix(result, color_head_tone(result, midtones_tone, midtones_gains), midtones), 0.0f, 1.0f);
    toning = clamp(mix(toning, color_head_tone(result, shadows_tone, shadows_gains), shadows), 0.0f, 1.0f);
    toning = clamp(mix(toning, color_head_tone(result, highlights_tone, highlights_gains), highlights), 0.0f, 1.0f);
    toning = color_head_preserve(toning, lightness, preserve_exposure, compensation);

    if (overscan_mask_is_set(overscan_mask))
        toning = mix(rgb, toning, sampled_color(overscan_mask, tex.size, tex.gid).xyz);

    write_image(outTexture, (float4)(blend(rgb, toning, blending, opacity), color.w), tex.gid);
}

#endif
