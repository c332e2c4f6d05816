// Resampling kernels, one per KRVL_InterpolationMode. Host class: ResampleKernel
// (gpu/filters/ResampleKernel.h). Unlike kernel_korvell_pass they resample also when the sizes are equal.
// Lane-wise (gpu/kernels/lanes.h): a work item resamples KRVL_LANES texels of a row.
#ifndef KORVELL_KERNELS_RESAMPLE_KERNELS_H
#define KORVELL_KERNELS_RESAMPLE_KERNELS_H

#include "gpu/kernels/resample.h"

#define KRVL_RESAMPLE_KERNEL(name, read)                                                            \
    __kernel void name(read_texture2d source, write_texture2d destination) {                        \
        const Texel2d tex = KRVL_LANES2D(destination);                                              \
        if (!get_texel_boundary(tex)) return;                                                       \
        krvl_lanes x;                                                                               \
        float y;                                                                                    \
        lanes_mapped_position((int2)(texture_width(source), texture_height(source)), tex.size, tex.gid, &x, &y); \
        write_lanes(destination, read(source, x, y), tex.gid);                                      \
    }
KRVL_RESAMPLE_KERNEL(kernel_bilinear, lanes_bilinear)
KRVL_RESAMPLE_KERNEL(kernel_bicubic, lanes_bicubic)
KRVL_RESAMPLE_KERNEL(kernel_smooth_bicubic, lanes_smooth_bicubic)
KRVL_RESAMPLE_KERNEL(kernel_box_average, lanes_box_average)
#undef KRVL_RESAMPLE_KERNEL

#endif
