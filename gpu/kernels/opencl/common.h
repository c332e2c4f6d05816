// Samplers, image access, the thread guard and texel coordinates.
#ifndef KORVELL_KERNELS_OPENCL_COMMON_H
#define KORVELL_KERNELS_OPENCL_COMMON_H

#include "gpu/kernels/opencl/cmath.h"
#include "gpu/kernels/type_cast.h"
#include "gpu/kernels/hash_utils.h"

/// Normalised coordinates, mirrored beyond the border, linear filtering.
__constant sampler_t linear_normalized_sampler =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;
/// Pixel coordinates, clamped to the edge texel, no filtering.
__constant sampler_t nearest_sampler =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

float4 KRVL_OVERLOADABLE read_image(__read_only image1d_t image, int position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_OVERLOADABLE read_image(__read_only image1d_t image, float coordinate) {
    return read_imagef(image, linear_normalized_sampler, coordinate);
}
/// A per-channel curve lookup: each of x, y, z is read at its own coordinate; w passes through.
float4 KRVL_OVERLOADABLE read_image(__read_only image1d_t image, float4 c) {
    return (float4)(read_imagef(image, linear_normalized_sampler, c.x).x,
                    read_imagef(image, linear_normalized_sampler, c.y).y,
                    read_imagef(image, linear_normalized_sampler, c.z).z,
                    c.w);
}
void KRVL_OVERLOADABLE write_image(__write_only image1d_t image, float4 color, int position) {
    write_imagef(image, position, color);
}

float4 KRVL_OVERLOADABLE read_image(__read_only image2d_t image, int2 position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_OVERLOADABLE read_image(__read_only image2d_t image, float2 coordinates) {
    return read_imagef(image, linear_normalized_sampler, coordinates);
}
void KRVL_OVERLOADABLE write_image(__write_only image2d_t image, float4 color, int2 position) {
    write_imagef(image, position, color);
}

float4 KRVL_OVERLOADABLE read_image(__read_only image3d_t image, int3 position) {
    return read_imagef(image, nearest_sampler, (int4)(position, 0));
}
float4 KRVL_OVERLOADABLE read_image(__read_only image3d_t image, float3 coordinates) {
    return read_imagef(image, linear_normalized_sampler, (float4)(coordinates, 0.0f));
}
float4 KRVL_OVERLOADABLE read_image(__read_only image3d_t image, float4 coordinates) {
    return read_imagef(image, linear_normalized_sampler, coordinates);
}
void KRVL_OVERLOADABLE write_image(__write_only image3d_t image, float4 color, int3 position) {
    write_imagef(image, (int4)(position, 0), color);
}

/// False when the work item lies outside its image: the host pads the grid to whole work groups,
/// so every kernel returns at once when this is false.
bool KRVL_OVERLOADABLE get_texel_boundary(Texel1d tex) { return tex.gid < tex.size; }
bool KRVL_OVERLOADABLE get_texel_boundary(Texel2d tex) { return all(tex.gid < tex.size); }
bool KRVL_OVERLOADABLE get_texel_boundary(Texel3d tex) { return all(tex.gid < tex.size); }

// Corner-aligned: 0 at the first texel, 1 at the last; 0 along a dimension of one texel.
float KRVL_OVERLOADABLE krvl_texel_coord(int gid, int size) {
    return size > 1 ? (float)gid / (float)(size - 1) : 0.0f;
}
float KRVL_OVERLOADABLE get_texel_coords(Texel1d tex) { return krvl_texel_coord(tex.gid, tex.size); }
float2 KRVL_OVERLOADABLE get_texel_coords(Texel2d tex) {
    return (float2)(krvl_texel_coord(tex.gid.x, tex.size.x), krvl_texel_coord(tex.gid.y, tex.size.y));
}
float3 KRVL_OVERLOADABLE get_texel_coords(Texel3d tex) {
    return (float3)(krvl_texel_coord(tex.gid.x, tex.size.x), krvl_texel_coord(tex.gid.y, tex.size.y),
                    krvl_texel_coord(tex.gid.z, tex.size.z));
}

float3 compress(float3 rgb, float2 compression) { return compression.x * rgb + compression.y; }

/// The thread record of a 2D kernel working on `image`.
#define KRVL_TEXEL2D(image) \
    { (int2)(get_global_id(0), get_global_id(1)), (int2)(get_image_width(image), get_image_height(image)) }

#endif
