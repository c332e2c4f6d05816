// Blending an overlay texture over a source. Host class: BlendKernel (gpu/filters/BlendKernel.h).
#ifndef KORVELL_KERNELS_BLEND_KERNELS_H
#define KORVELL_KERNELS_BLEND_KERNELS_H

#include "gpu/kernels/blend.h"
#include "gpu/kernels/resample.h"

/// The colours of `image` at the lanes of a work item at gid through one KRVL_InterpolationMode
/// read.
krvl_lanes4 lanes_interpolated_color(read_texture2d image, int2 destination_size, int2 gid, int int_mode) {
    switch (int_mode) {
    case KRVL_Bicubic: return lanes_bicubic_sampled_color(image, destination_size, gid);
    case KRVL_Smooth_Bicubic: return lanes_smooth_bicubic_sampled_color(image, destination_size, gid);
    case KRVL_BoxAverage: return lanes_box_average_sampled_color(image, destination_size, gid);
    default: return lanes_bilinear_sampled_color(image, destination_size, gid);
    }
}

/// The mask's red, green and blue weight the final mix per channel, its alpha the mode's opacity;
/// without a mask every weight is `opacity`. Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_blend(read_texture2d source, write_texture2d destination,
                           read_texture2d overlay, uint has_mask, float opacity, int mode, int int_mode,
                           read_texture2d mask) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes4 base = lanes_interpolated_color(source, tex.size, tex.gid, int_mode);
    krvl_lanes4 o = lanes_interpolated_color(overlay, tex.size, tex.gid, int_mode);
    krvl_lanes4 m;
    if (has_mask) {
        m = lanes_bicubic_sampled_color(mask, tex.size, tex.gid);
        m.x *= opacity;
        m.y *= opacity;
        m.z *= opacity;
        m.w *= opacity;
    } else {
        m.x = m.y = m.z = m.w = (krvl_lanes)(opacity);
    }
    o = lanes_mix4(base, o, o.w);
    write_lanes(destination, lanes_blend_rgba(base, o, mode, m), tex.gid);
}

#endif
