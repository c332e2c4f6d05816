// The texture layer: the only place where kernels meet OpenCL images. Kernels declare texture
// parameters with the types below, ask sizes with texture_width/height/depth and read and write
// with read_image/write_image; nothing else calls read_image*, write_image* or get_image_*.
//
// Parameter types: read_texture1d, write_texture1d, read_texture2d, write_texture2d,
// read_write_texture2d, read_texture3d, write_texture3d.
//
// Reads (every texture is RGBA, read as float4 whatever its storage):
//   read_image(texture, int / int2 / int3)      nearest, pixel coordinates, clamped to the edge
//   read_image(texture, float / float2 / float3) linear, normalised coordinates, mirrored repeat
//   read_image(texture1d, float4 c)               per-channel curve lookup; w is c.w
//   read_image(read_write_texture2d, int2)        the texel itself (inside the texture only)
// Writes: write_image(texture, float4 colour, int / int2 / int3).
#ifndef KORVELL_KERNELS_TEXTURE_H
#define KORVELL_KERNELS_TEXTURE_H

#define read_texture1d __read_only image1d_t
#define write_texture1d __write_only image1d_t
#define read_texture2d __read_only image2d_t
#define write_texture2d __write_only image2d_t
#define read_write_texture2d __read_write image2d_t
#define read_texture3d __read_only image3d_t
#define write_texture3d __write_only image3d_t

#define texture_width(texture) get_image_width(texture)
#define texture_height(texture) get_image_height(texture)
#define texture_depth(texture) get_image_depth(texture)

/// Normalised coordinates, mirrored beyond the border, linear filtering.
__constant sampler_t linear_normalized_sampler =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;
/// Pixel coordinates, clamped to the edge texel, no filtering.
__constant sampler_t nearest_sampler =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

float4 KRVL_OVERLOADABLE read_image(read_texture1d image, int position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_OVERLOADABLE read_image(read_texture1d image, float coordinate) {
    return read_imagef(image, linear_normalized_sampler, coordinate);
}
/// A per-channel curve lookup: each of x, y, z is read at its own coordinate; w passes through.
float4 KRVL_OVERLOADABLE read_image(read_texture1d image, float4 c) {
    return (float4)(read_imagef(image, linear_normalized_sampler, c.x).x,
                    read_imagef(image, linear_normalized_sampler, c.y).y,
                    read_imagef(image, linear_normalized_sampler, c.z).z,
                    c.w);
}
void KRVL_OVERLOADABLE write_image(write_texture1d image, float4 color, int position) {
    write_imagef(image, position, color);
}

float4 KRVL_OVERLOADABLE read_image(read_texture2d image, int2 position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_OVERLOADABLE read_image(read_texture2d image, float2 coordinates) {
    return read_imagef(image, linear_normalized_sampler, coordinates);
}
void KRVL_OVERLOADABLE write_image(write_texture2d image, float4 color, int2 position) {
    write_imagef(image, position, color);
}
float4 KRVL_OVERLOADABLE read_image(read_write_texture2d image, int2 position) {
    return read_imagef(image, position);
}
void KRVL_OVERLOADABLE write_image(read_write_texture2d image, float4 color, int2 position) {
    write_imagef(image, position, color);
}

float4 KRVL_OVERLOADABLE read_image(read_texture3d image, int3 position) {
    return read_imagef(image, nearest_sampler, (int4)(position, 0));
}
float4 KRVL_OVERLOADABLE read_image(read_texture3d image, float3 coordinates) {
    return read_imagef(image, linear_normalized_sampler, (float4)(coordinates, 0.0f));
}
float4 KRVL_OVERLOADABLE read_image(read_texture3d image, float4 coordinates) {
    return read_imagef(image, linear_normalized_sampler, coordinates);
}
void KRVL_OVERLOADABLE write_image(write_texture3d image, float4 color, int3 position) {
    write_imagef(image, (int4)(position, 0), color);
}

#endif
