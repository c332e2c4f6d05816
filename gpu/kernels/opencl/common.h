// The thread guard and texel coordinates; texture access is gpu/kernels/texture.h.
#ifndef KORVELL_KERNELS_OPENCL_COMMON_H
#define KORVELL_KERNELS_OPENCL_COMMON_H

#include "gpu/kernels/opencl/cmath.h"
#include "gpu/kernels/type_cast.h"
#include "gpu/kernels/hash_utils.h"
#include "gpu/kernels/texture.h"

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

/// The thread record of a 1D, 2D or 3D kernel working on `texture`.
#define KRVL_TEXEL1D(texture) { (int)get_global_id(0), texture_width(texture) }
#define KRVL_TEXEL2D(texture)                                                                       \
    { (int2)(get_global_id(0), get_global_id(1)), (int2)(texture_width(texture), texture_height(texture)) }
#define KRVL_TEXEL3D(texture)                                                                       \
    {                                                                                               \
        (int3)(get_global_id(0), get_global_id(1), get_global_id(2)),                               \
            (int3)(texture_width(texture), texture_height(texture), texture_depth(texture))         \
    }

#endif
