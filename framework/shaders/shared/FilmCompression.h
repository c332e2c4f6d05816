// Film compression: the soft highlight shoulder of film. Host class: FilmCompression
// (framework/look/FilmCompression.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_COMPRESSION_H
#define KORVELL_SHADERS_SHARED_FILM_COMPRESSION_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/KernelUtils.h"
#include "framework/shaders/shared/ColorUtils.h"
#include "framework/shaders/shared/GrainUtils.h"

/// Highlights are pressed down by rgb^(1 + 3.5 highlights_tone), rescaled to the white point and
/// laid in by a bell-shaped highlight weight whose centre and width follow highlights_threshold;
/// preserve_saturation 0 takes only their luminosity, 1 their colour. Writes alpha 1.
__kernel void kernel_korvell_film_compression(read_texture2d inTexture, write_texture2d outTexture,
                                              float highlights_tone, float highlights_threshold, float white_point,
                                              float preserve_saturation) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 color = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    const float3 rgb = color.xyz;

    const float luma = dot(clamp(1.0f - rgb, 0.0f, 1.0f), kIMP_Y_YUV_factor); // of the negative
    const float luma2 = dot(rgb, kIMP_Y_YUV_factor);
    const float t2 = highlights_threshold * highlights_threshold;
    const float weight = get_split_compression(1.0f - 1.5f * luma * luma, 1.6f - t2, 0.4f + t2);
    const float highlights_opacity = smoothstep(0.0f, 1.0f, weight);
    const float wp = white_point == 0.0f ? 0.000001f : white_point;

    // A negative component has no real power: its base is taken as 0 (FLT_MIN, whose power is
    // as good as 0 and keeps log2 finite). An exponent of 0 gives 1 for every base. The clip
    // drops the NaN of 0 times infinity that a negative tone (only from a preset) could make.
    const float exponent = 3.5f * highlights_tone;
    const float3 powered = exponent == 0.0f ? (float3)(1.0f) : krvl_pow_positive(fmax(rgb, FLT_MIN), exponent);
    float3 highlights = fmin(fmax(rgb * powered, 0.0f), 1.0f);
    highlights = clamp(highlights / wp, 0.0f, 1.0f);

    const float4 over = (float4)(highlights, 1.0f);
    const float4 by_luminosity = blend(color, over, KRVL_Luminosity, luma2);
    const float4 by_colour = blend(color, over, KRVL_Normal, luma2);
    highlights = mix(by_luminosity.xyz, by_colour.xyz, preserve_saturation);

    write_image(outTexture, (float4)(mix(rgb, highlights, clamp(highlights_opacity, 0.0f, 1.0f)), 1.0f), tex.gid);
}

#endif
