// Copy and texture-layout kernels. Host classes: PassKernel (gpu/runtime/PassKernel.h) and the Crop,
// Flip and Rotate90 operations of TextureHolder (gpu/textures/TextureHolder.h).
#ifndef KORVELL_KERNELS_OPENCL_STD_KERNELS_H
#define KORVELL_KERNELS_OPENCL_STD_KERNELS_H

#include "gpu/kernels/lanes.h"
#include "gpu/kernels/resample.h"

/// Copy when the sizes are equal, else a bilinear resize. Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_korvell_pass(read_texture2d source, write_texture2d destination) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    write_lanes(destination, lanes_sampled_color(source, tex.size, tex.gid), tex.gid);
}

__kernel void kernel_crop(read_texture2d source, write_texture2d destination, int origin_left,
                          int origin_top) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    write_image(destination, read_image(source, tex.gid + (int2)(origin_left, origin_top)), tex.gid);
}

__kernel void kernel_flip(read_texture2d source, write_texture2d destination, uint horizon,
                          uint vertical) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const int x = horizon ? tex.size.x - 1 - tex.gid.x : tex.gid.x;
    const int y = vertical ? tex.size.y - 1 - tex.gid.y : tex.gid.y;
    write_image(destination, read_image(source, (int2)(x, y)), tex.gid);
}

/// up 1: a counter-clockwise quarter turn; up 2: clockwise; otherwise a copy.
__kernel void kernel_rotate90(read_texture2d source, write_texture2d destination, int up) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    int2 from = tex.gid;
    if (up == 1) from = (int2)(tex.size.y - 1 - tex.gid.y, tex.gid.x);
    else if (up == 2) from = (int2)(tex.gid.y, tex.size.x - 1 - tex.gid.x);
    write_image(destination, read_image(source, from), tex.gid);
}

#endif
