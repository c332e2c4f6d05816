// The exposure threshold mask. No host class runs it.
#ifndef KORVELL_SHADERS_SHARED_EXPOSURE_THRESHOLD_H
#define KORVELL_SHADERS_SHARED_EXPOSURE_THRESHOLD_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/FilmHalation.h"

/// An opaque grey mask of the source's luma (or of 1 minus it with `inverse`) ramped from
/// threshold - low to threshold + high.
__kernel void kernel_exposure_threshold_mask(read_texture2d source, write_texture2d destination, float threshold,
                                             float low, float high, uint inverse) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 c = bicubic_sampled_color(source, tex.size, tex.gid);
    const float y = lum(c.xyz);
    const float level = inverse ? clamp(1.0f - y, 0.0f, 1.0f) : clamp(y, 0.0f, 1.0f);
    const float lower = clamp(threshold - low, 0.0f, 1.0f);
    const float v = smoothstep(lower, ordered_upper_edge(lower, clamp(threshold + high, 0.0f, 1.0f)), level);
    write_image(destination, (float4)(v, v, v, 1.0f), tex.gid);
}

#endif
