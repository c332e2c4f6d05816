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
krvl_lanes3 color_head_preserve(krvl_lanes3 c, krvl_lanes lightness, float preserve, float compensation) {
    krvl_lanes3 lab = lanes_rgb2lab(c);
    lab.x = mix(lab.x, lightness, preserve);
    return lanes3_mix(c, lanes_lab2rgb(lab), compensation);
}

/// A toned colour: the white balance of `c` by a tone's gains. A tone of 0 balances by the
/// identity (to five digits), so only the clip is left of it.
krvl_lanes3 color_head_tone(krvl_lanes3 c, float tone, float3 gains) {
    return tone == 0.0f ? lanes3_clamp(c, 0.0f, 1.0f) : lanes_apply_white_balance(c, gains);
}

/// Filter densities -1..1; the tones are temperature offsets of the white balance (0 with
/// toning off); blending KRVL_Normal, or KRVL_Color to keep the input's luma. A mask wider and
/// taller than one texel keeps the toning out of the perforation holes, where it is 0.
/// Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_color_head(read_texture2d inTexture, write_texture2d outTexture, read_texture2d overscan_mask,
                                float yellow, float magenta, float cyan, float compensation, float preserve_exposure,
                                float shadows_tone, float midtones_tone, float highlights_tone, float opacity,
                                KRVL_BlendingMode blending) {
    const Texel2d tex = KRVL_LANES2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    // What depends only on the arguments: the filters' colour offset (from the 8-bit dye
    // colours cyan (29, 203, 234), magenta (227, 24, 227), yellow (249, 227, 28)).
    const float3 filters = ((1.0f - (float3)(29.0f, 203.0f, 234.0f) / 255.0f) * cyan +
                            (1.0f - (float3)(227.0f, 24.0f, 227.0f) / 255.0f) * magenta +
                            (1.0f - (float3)(249.0f, 227.0f, 28.0f) / 255.0f) * yellow) / 3.0f;

    const krvl_lanes4 color = lanes_bounded_color(lanes_sampled_color(inTexture, tex.size, tex.gid));
    const krvl_lanes3 rgb = lanes_rgb(color);
    const krvl_lanes lightness = lanes_rgb2lab(rgb).x; // kept twice, computed once

    // 1 - ((1 - rgb) - filters)
    krvl_lanes3 result = color_head_preserve(lanes3_add(rgb, lanes3_uniform(filters)), lightness, preserve_exposure,
                                             compensation);
    result = lanes_blend(rgb, result, blending, 1.0f);

    krvl_lanes3 toning;
    if (shadows_tone == 0.0f && midtones_tone == 0.0f && highlights_tone == 0.0f) {
        // Every tone is the clip alone, and a bell mixes a colour with its own clip: the clip is
        // what the three bells leave, to the bit.
        toning = lanes3_clamp(result, 0.0f, 1.0f);
    } else {
        const krvl_lanes luma = lanes3_dot(result, kIMP_Y_YUV_factor);
        const krvl_lanes shadows = lanes_split_opacity(luma, -0.05f, 0.3f);
        const krvl_lanes midtones = lanes_split_opacity(luma, 0.5f, 0.2f);
        const krvl_lanes highlights = lanes_split_opacity(luma, 1.0f, 0.2f);
        const float3 shadows_gains = white_balance_gains(shadows_tone, 0.0f);
        const float3 midtones_gains = white_balance_gains(midtones_tone, 0.0f);
        const float3 highlights_gains = white_balance_gains(highlights_tone, 0.0f);
        toning = lanes3_clamp(lanes3_mix(result, color_head_tone(result, midtones_tone, midtones_gains), midtones),
                              0.0f, 1.0f);
        toning = lanes3_clamp(lanes3_mix(toning, color_head_tone(result, shadows_tone, shadows_gains), shadows),
                              0.0f, 1.0f);
        toning = lanes3_clamp(
            lanes3_mix(toning, color_head_tone(result, highlights_tone, highlights_gains), highlights), 0.0f, 1.0f);
    }
    toning = color_head_preserve(toning, lightness, preserve_exposure, compensation);

    if (overscan_mask_is_set(overscan_mask))
        toning = lanes3_mix3(rgb, toning, lanes_rgb(lanes_sampled_color(overscan_mask, tex.size, tex.gid)));

    write_lanes(outTexture, lanes4(lanes_blend(rgb, toning, blending, opacity), color.w), tex.gid);
}

#endif
