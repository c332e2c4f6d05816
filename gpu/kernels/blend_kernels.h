// Blending an overlay texture over a source. Host class: BlendKernel (gpu/filters/BlendKernel.h).
#ifndef KORVELL_KERNELS_BLEND_KERNELS_H
#define KORVELL_KERNELS_BLEND_KERNELS_H

#include "gpu/kernels/blend.h"
#include "gpu/kernels/resample.h"

/// The colour of `image` at destination texel gid through one KRVL_InterpolationMode read.
float4 interpolated_color(read_texture2d image, int2 destination_size, int2 gid, int int_mode) {
    switch (int_mode) {
    case KRVL_Bicubic: return bicubic_sampled_color(image, destination_size, gid);
    case KRVL_Smooth_Bicubic: return smooth_bicubic_sampled_color(image, destination_size, gid);
    case KRVL_BoxAverage: return box_average_sampled_color(image, destination_size, gid);
    default: return sampled_color(image, destination_size, gid);
    }
}

/// The mask's red, green and blue weight the final mix per channel, its alpha the mode's opacity;
/// without a mask every weight is `opacity`.
__kernel void kernel_blend(read_texture2d source, write_texture2d destination,
                           read_texture2d overlay, uint has_mask, float opacity, int mode, int int_mode,
                           read_texture2d mask) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 base = interpolated_color(source, tex.size, tex.gid, int_mode);
    float4 o = interpolated_color(overlay, tex.size, tex.gid, int_mode);
    const float4 m = has_mask ? bicubic_sampled_color(mask, tex.size, tex.gid) * opacity : (float4)(opacity);
    o = mix(base, o, o.w);
    write_image(destination, blend(base, o, mode, m), tex.gid);
}

#endif
