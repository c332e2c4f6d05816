// Lane-wise helpers (the lanes of gpu/kernels/texture.h): colours of three channels over
// krvl_lanes, the texel record of a lane-wise kernel and its source read. Each function is the
// formula of its float3 counterpart applied lane by lane, so that one kernel body serves the
// image form (one lane, float) and the buffer form (sixteen lanes, float16).
//
// A lane-wise kernel, in short:
//
//     __kernel void kernel_gain(read_texture2d source, write_texture2d destination, float gain) {
//         const Texel2d tex = KRVL_LANES2D(destination);     // gid.x: the first of KRVL_LANES columns
//         if (!get_texel_boundary(tex)) return;
//         const krvl_lanes4 c = lanes_sampled_color(source, tex.size, tex.gid);
//         write_lanes(destination, lanes4(lanes3_scale(lanes_rgb(c), gain), c.w), tex.gid);
//     }
//
// and its host class calls set_lane_wise(true) in its constructor (gpu/runtime/Function.h). Per-texel
// decisions are written with ?: or select (lane by lane); branches only on uniform values.
#ifndef KORVELL_KERNELS_LANES_H
#define KORVELL_KERNELS_LANES_H

#include "gpu/kernels/cmath.h"
#include "gpu/kernels/resample.h"

/// Three channels of KRVL_LANES texels.
typedef struct {
    krvl_lanes x, y, z;
} krvl_lanes3;

/// The thread record of a lane-wise kernel working on `texture`: gid.x is the first of the
/// KRVL_LANES columns of the work item, so get_texel_boundary is true while any of them is inside.
#define KRVL_LANES2D(texture)                                                                       \
    { (int2)(krvl_lanes_x(), get_global_id(1)), (int2)(texture_width(texture), texture_height(texture)) }

#define KRVL_LANES3D(texture)                                                                       \
    {                                                                                               \
        (int3)(krvl_lanes_x(), get_global_id(1), get_global_id(2)),                                 \
            (int3)(texture_width(texture), texture_height(texture), texture_depth(texture))         \
    }

krvl_lanes3 lanes3(krvl_lanes x, krvl_lanes y, krvl_lanes z) {
    krvl_lanes3 c;
    c.x = x;
    c.y = y;
    c.z = z;
    return c;
}

/// The same colour in every lane.
krvl_lanes3 lanes3_uniform(float3 c) { return lanes3((krvl_lanes)(c.x), (krvl_lanes)(c.y), (krvl_lanes)(c.z)); }

krvl_lanes3 lanes_rgb(krvl_lanes4 c) { return lanes3(c.x, c.y, c.z); }

krvl_lanes4 lanes4(krvl_lanes3 rgb, krvl_lanes w) { return (krvl_lanes4){rgb.x, rgb.y, rgb.z, w}; }

krvl_lanes3 lanes3_add(krvl_lanes3 a, krvl_lanes3 b) { return lanes3(a.x + b.x, a.y + b.y, a.z + b.z); }
krvl_lanes3 lanes3_sub(krvl_lanes3 a, krvl_lanes3 b) { return lanes3(a.x - b.x, a.y - b.y, a.z - b.z); }
krvl_lanes3 lanes3_mul(krvl_lanes3 a, krvl_lanes3 b) { return lanes3(a.x * b.x, a.y * b.y, a.z * b.z); }
/// a + s per channel.
krvl_lanes3 lanes3_offset(krvl_lanes3 a, krvl_lanes s) { return lanes3(a.x + s, a.y + s, a.z + s); }
/// a * s per channel.
krvl_lanes3 lanes3_scale(krvl_lanes3 a, krvl_lanes s) { return lanes3(a.x * s, a.y * s, a.z * s); }
krvl_lanes3 lanes3_mix(krvl_lanes3 a, krvl_lanes3 b, krvl_lanes t) {
    return lanes3(mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t));
}
/// mix with a weight per channel.
krvl_lanes3 lanes3_mix3(krvl_lanes3 a, krvl_lanes3 b, krvl_lanes3 t) {
    return lanes3(mix(a.x, b.x, t.x), mix(a.y, b.y, t.y), mix(a.z, b.z, t.z));
}
krvl_lanes3 lanes3_clamp(krvl_lanes3 a, float low, float high) {
    return lanes3(clamp(a.x, low, high), clamp(a.y, low, high), clamp(a.z, low, high));
}
/// fmin(fmax(a, low), high): unlike clamp, a NaN becomes `low`.
krvl_lanes3 lanes3_clip(krvl_lanes3 a, float low, float high) {
    return lanes3(fmin(fmax(a.x, low), high), fmin(fmax(a.y, low), high), fmin(fmax(a.z, low), high));
}
/// b where m is set, else a (the select of each channel).
krvl_lanes3 lanes3_select(krvl_lanes3 a, krvl_lanes3 b, krvl_int_lanes m) {
    return lanes3(select(a.x, b.x, m), select(a.y, b.y, m), select(a.z, b.z, m));
}
krvl_lanes lanes3_dot(krvl_lanes3 a, float3 w) { return a.x * w.x + a.y * w.y + a.z * w.z; }
krvl_lanes lanes3_min(krvl_lanes3 a) { return fmin(fmin(a.x, a.y), a.z); }
krvl_lanes lanes3_max(krvl_lanes3 a) { return fmax(fmax(a.x, a.y), a.z); }
/// Row i of m dotted with v, as matrix3x3_mul.
krvl_lanes3 lanes3_mat3(float3x3 m, krvl_lanes3 v) {
    return lanes3(lanes3_dot(v, m.v[0]), lanes3_dot(v, m.v[1]), lanes3_dot(v, m.v[2]));
}

/// sampled_color of each lane: the texels themselves when the sizes are equal, else each lane's
/// bilinear read at its mapped position.
krvl_lanes4 lanes_sampled_color(read_texture2d source, int2 destination_size, int2 gid) {
    return lanes_bilinear_sampled_color(source, destination_size, gid);
}

#endif
