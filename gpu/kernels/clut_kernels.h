// Colour LUTs: identity tables of the three layouts and conversions between layouts. Host
// classes: CLut1DIdentity, CLut2DIdentity, CLut3DIdentity and CLutTransformFunction (gpu/).
//
// Layouts of a LUT with N entries per axis, RGBA with alpha 1:
// - 1D: width N; texel i holds each channel's output for input i / (N - 1).
// - 2D (square): side L^3 with N = L^2; blue slice s is the N x N tile at column s mod L, row
//   s / L; red runs along x and green along y inside a tile.
// - 3D: N x N x N; texel (i, j, k) holds the output for red i, green j, blue k.
// Entry i of every layout is the output for input i / (N - 1), and every lookup reads texel
// centres, so a LUT converted from one layout to another keeps its values at the entries.
#ifndef KORVELL_KERNELS_CLUT_KERNELS_H
#define KORVELL_KERNELS_CLUT_KERNELS_H

#include "gpu/kernels/opencl/common.h"

/// Input value of entry i of n (0 for a one-entry table).
float lut_entry_value(int i, int n) { return n > 1 ? (float)i / (float)(n - 1) : 0.0f; }

/// The normalised coordinate of value v in [0, 1] on an axis of n texel centres.
float KRVL_OVERLOADABLE lut_coordinate(float v, int n) { return (clamp(v, 0.0f, 1.0f) * (float)(n - 1) + 0.5f) / (float)n; }
float3 KRVL_OVERLOADABLE lut_coordinate(float3 v, int3 n) {
    return (clamp(v, 0.0f, 1.0f) * convert_float3(n - 1) + 0.5f) / convert_float3(n);
}

/// Each channel through its own curve of a 1D LUT.
float3 clut_1d_lookup(read_texture1d lut, float3 rgb) {
    const int n = texture_width(lut);
    return (float3)(read_image(lut, lut_coordinate(rgb.x, n)).x, read_image(lut, lut_coordinate(rgb.y, n)).y,
                    read_image(lut, lut_coordinate(rgb.z, n)).z);
}

/// Trilinear read of a 3D LUT.
float3 clut_3d_lookup(read_texture3d lut, float3 rgb) {
    const int3 n = (int3)(texture_width(lut), texture_height(lut), texture_depth(lut));
    return read_image(lut, lut_coordinate(rgb, n)).xyz;
}

/// Bilinear read inside the two blue slices around the colour's blue, mixed by its fraction.
float3 clut_2d_lookup(read_texture2d lut, float3 rgb) {
    rgb = clamp(rgb, 0.0f, 1.0f);
    const float size = (float)texture_width(lut);
    const float level = round(pow(size, 1.0f / 3.0f));
    const float n = level * level;
    const float blue = rgb.z * (n - 1.0f);
    const float slices[2] = {floor(blue), ceil(blue)};
    float3 colours[2];
    for (int i = 0; i < 2; ++i) {
        const float row = floor(slices[i] / level);
        const float column = slices[i] - row * level;
        const float2 xy = (float2)(column, row) / level + 0.5f / size + (1.0f / level - 1.0f / size) * rgb.xy;
        colours[i] = read_image(lut, xy).xyz;
    }
    return colours[0] + (colours[1] - colours[0]) * (blue - slices[0]);
}

__kernel void kernel_make1DLut(write_texture1d d1DLut, float2 compression) {
    const Texel1d tex = KRVL_TEXEL1D(d1DLut);
    if (!get_texel_boundary(tex) || get_global_id(1) != 0) return;
    const float v = lut_entry_value(tex.gid, tex.size);
    write_image(d1DLut, (float4)(compress((float3)(v), compression), 1.0f), tex.gid);
}

/// `clevel` is L: the texture is L^3 wide and holds L^2 entries per axis.
__kernel void kernel_make2DLut(write_texture2d d2DLut, float2 compression, uint clevel) {
    const Texel2d tex = KRVL_TEXEL2D(d2DLut);
    if (!get_texel_boundary(tex)) return;
    const int level = (int)clevel;
    const int n = level * level;
    const int2 tile = tex.gid / n;
    const int blue = tile.x + level * tile.y;
    const int2 inside = tex.gid - tile * n;
    const float3 rgb = (float3)(lut_entry_value(inside.x, n), lut_entry_value(inside.y, n), lut_entry_value(blue, n));
    write_image(d2DLut, (float4)(compress(rgb, compression), 1.0f), tex.gid);
}

__kernel void kernel_make3DLut(write_texture3d d3DLut, float2 compression) {
    const Texel3d tex = KRVL_TEXEL3D(d3DLut);
    if (!get_texel_boundary(tex)) return;
    const float3 rgb = (float3)(lut_entry_value(tex.gid.x, tex.size.x), lut_entry_value(tex.gid.y, tex.size.y),
                                lut_entry_value(tex.gid.z, tex.size.z));
    write_image(d3DLut, (float4)(compress(rgb, compression), 1.0f), tex.gid);
}

// Conversions: each texel of DLutOut is DLut looked up at the colour of the same texel of
// DLutIdentity, an identity of the output's layout. Identity and output are separate images: one
// image bound both read-only and write-only is undefined in OpenCL.
#define KRVL_LUT_TO_1D(name, lut_type, lookup)                                                      \
    __kernel void name(read_texture1d DLutIdentity, write_texture1d DLutOut,                        \
                       lut_type DLut) {                                                             \
        const Texel1d tex = KRVL_TEXEL1D(DLutOut);                                                  \
        if (!get_texel_boundary(tex) || get_global_id(1) != 0) return;                              \
        const float4 c = read_image(DLutIdentity, tex.gid);                                         \
        write_image(DLutOut, (float4)(lookup(DLut, c.xyz), 1.0f), tex.gid);                         \
    }
#define KRVL_LUT_TO_2D(name, lut_type, lookup)                                                      \
    __kernel void name(read_texture2d DLutIdentity, write_texture2d DLutOut,                        \
                       lut_type DLut) {                                                             \
        const Texel2d tex = KRVL_TEXEL2D(DLutOut);                                                  \
        if (!get_texel_boundary(tex)) return;                                                       \
        const float4 c = read_image(DLutIdentity, tex.gid);                                         \
        write_image(DLutOut, (float4)(lookup(DLut, c.xyz), 1.0f), tex.gid);                         \
    }
#define KRVL_LUT_TO_3D(name, lut_type, lookup)                                                      \
    __kernel void name(read_texture3d DLutIdentity, write_texture3d DLutOut,                        \
                       lut_type DLut) {                                                             \
        const Texel3d tex = KRVL_TEXEL3D(DLutOut);                                                  \
        if (!get_texel_boundary(tex)) return;                                                       \
        const float4 c = read_image(DLutIdentity, tex.gid);                                         \
        write_image(DLutOut, (float4)(lookup(DLut, c.xyz), 1.0f), tex.gid);                         \
    }
KRVL_LUT_TO_1D(kernel_resample1DLut_to_1DLut, read_texture1d, clut_1d_lookup)
KRVL_LUT_TO_2D(kernel_convert1DLut_to_2DLut, read_texture1d, clut_1d_lookup)
KRVL_LUT_TO_3D(kernel_convert1DLut_to_3DLut, read_texture1d, clut_1d_lookup)
KRVL_LUT_TO_1D(kernel_convert2DLut_to_1DLut, read_texture2d, clut_2d_lookup)
KRVL_LUT_TO_2D(kernel_resample2DLut_to_2DLut, read_texture2d, clut_2d_lookup)
KRVL_LUT_TO_3D(kernel_convert2DLut_to_3DLut, read_texture2d, clut_2d_lookup)
KRVL_LUT_TO_1D(kernel_convert3DLut_to_1DLut, read_texture3d, clut_3d_lookup)
KRVL_LUT_TO_2D(kernel_convert3DLut_to_2DLut, read_texture3d, clut_3d_lookup)
KRVL_LUT_TO_3D(kernel_resample3DLut_to_3DLut, read_texture3d, clut_3d_lookup)
#undef KRVL_LUT_TO_1D
#undef KRVL_LUT_TO_2D
#undef KRVL_LUT_TO_3D

#endif
