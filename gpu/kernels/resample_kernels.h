// Resampling kernels, one per KRVL_InterpolationMode. Host class: ResampleKernel
// (gpu/filters/ResampleKernel.h). Unlike kernel_korvell_pass they resample also when the sizes are equal.
#ifndef KORVELL_KERNELS_RESAMPLE_KERNELS_H
#define KORVELL_KERNELS_RESAMPLE_KERNELS_H

#include "gpu/kernels/resample.h"

#define KRVL_RESAMPLE_KERNEL(name, read)                                                            \
    __kernel void name(read_texture2d source, write_texture2d destination) {                        \
        const Texel2d tex = KRVL_TEXEL2D(destination);                                              \
        if (!get_texel_boundary(tex)) return;                                                       \
        const float2 p = mapped_position((int2)(texture_width(source), texture_height(source)),     \
                                         tex.size, tex.gid);                                        \
        write_image(destination, read(source, p.x, p.y), tex.gid);                                  \
    }
KRVL_RESAMPLE_KERNEL(kernel_bilinear, tex2D_bilinear)
KRVL_RESAMPLE_KERNEL(kernel_bicubic, tex2D_bicubic)
KRVL_RESAMPLE_KERNEL(kernel_smooth_bicubic, tex2D_smooth_bicubic)
KRVL_RESAMPLE_KERNEL(kernel_box_average, tex2D_box_average)
#undef KRVL_RESAMPLE_KERNEL

#endif
