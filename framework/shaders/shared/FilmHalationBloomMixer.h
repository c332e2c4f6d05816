// Merges halation and bloom computed from the same frame. Host class: HalationBloomMixer
// (framework/look/HalationBloomMixer.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_HALATION_BLOOM_MIXER_H
#define KORVELL_SHADERS_SHARED_FILM_HALATION_BLOOM_MIXER_H

#include "gpu/kernels/lib.h"

/// halation_source is the whole picture with halation, bloom_source the bloom's added light
/// alone. With a mask mode the added light of that effect is shown instead of the picture; with
/// both, the larger of the two. Alpha is the frame's.
__kernel void kernel_halation_bloom_mixer(read_texture2d source, write_texture2d destination,
                                          read_texture2d bloom_source, read_texture2d halation_source,
                                          uint bloom_enabled, uint halation_enabled, uint bloom_mask_mode,
                                          uint halation_mask_mode) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(source, tex.size, tex.gid);
    float4 result = in;
    if (halation_enabled) {
        result = sampled_color(halation_source, tex.size, tex.gid);
        if (bloom_enabled) {
            const float4 b = sampled_color(bloom_source, tex.size, tex.gid);
            if (bloom_mask_mode && halation_mask_mode) result = fmax(result - in, b);
            else if (bloom_mask_mode) result = b;
            else if (halation_mask_mode) result = result - in;
            else result = result + b;
        } else if (halation_mask_mode) {
            result = result - in;
        }
    } else if (bloom_enabled) {
        result = sampled_color(bloom_source, tex.size, tex.gid);
        if (!bloom_mask_mode) result += in;
    }
    result.w = in.w;
    write_image(destination, result, tex.gid);
}

#endif
