// Host RGBA float frames to textures and back. Host classes: Rgba2Texture and RgbaFromTexture
// (gpu/transfer/Rgba2Texture.h, gpu/transfer/RgbaFromTexture.h). Pixel (x, y) of a buffer starts at float
// ((y * width) + x) * 4, rows packed without gaps; the row length is the texture's width.
#ifndef KORVELL_SHADERS_SHARED_RGBA_STREAM_H
#define KORVELL_SHADERS_SHARED_RGBA_STREAM_H

#include "gpu/kernels/lib.h"

__kernel void kernel_buffer_to_texture(__global const float* p_Input, write_texture2d destination) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const size_t pixel = (size_t)tex.gid.y * (size_t)tex.size.x + (size_t)tex.gid.x;
    write_image(destination, ((__global const float4*)p_Input)[pixel], tex.gid);
}

__kernel void kernel_texture_to_buffer(read_texture2d source, __global float* p_Output) {
    const Texel2d tex = KRVL_TEXEL2D(source);
    if (!get_texel_boundary(tex)) return;
    const size_t pixel = (size_t)tex.gid.y * (size_t)tex.size.x + (size_t)tex.gid.x;
    ((__global float4*)p_Output)[pixel] = read_image(source, tex.gid);
}

#endif
