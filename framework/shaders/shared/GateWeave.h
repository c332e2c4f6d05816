// Gate weave: one frame's drift of the picture in the camera gate. Host class: GateWeaveKernel
// (framework/gate/GateWeaveKernel.h).
#ifndef KORVELL_SHADERS_SHARED_GATE_WEAVE_H
#define KORVELL_SHADERS_SHARED_GATE_WEAVE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// Samples the source at the pixel's top-left corner zoomed by `scale` and turned by `angle`
/// (radians) about the centre, then shifted by (translate_x, translate_y) in fractions of the
/// frame. The rotation runs in square pixels: the vertical offset is measured in widths while it
/// turns. The source has the destination's size. Lane-wise (gpu/kernels/lanes.h).
///
/// A sampling position outside [0, 1] on either axis, or not a number, gives opaque black: the
/// chain does not clear its textures, so an unwritten pixel would show an older frame.
__kernel void kernel_gate_weave(read_texture2d source, write_texture2d destination, float scale, float translate_x,
                                float translate_y, float angle) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 size = convert_float2(tex.size);
    const float aspect = size.x / size.y;
    krvl_lanes u = ((float)tex.gid.x + krvl_lane_index()) / size.x - 0.5f;
    krvl_lanes v = (krvl_lanes)((float)tex.gid.y / size.y - 0.5f);
    v /= aspect;
    u *= scale;
    v *= scale;
    // The angle is the same for every pixel; the native forms cost a fraction of the exact ones
    // on CPU devices and differ by about 1e-6.
    const float c = native_cos(angle);
    const float s = native_sin(angle);
    // mat2x2_mul_vec2 of the rows (c, s) and (-s, c).
    const krvl_lanes x = c * u + s * v;
    const krvl_lanes y = (-s * u + c * v) * aspect;
    const krvl_lanes px = x + translate_x + 0.5f;
    const krvl_lanes py = y + translate_y + 0.5f;
    const krvl_lanes4 sampled = read_lanes_linear(source, px, py);
    // Written so that a NaN fails the test.
    const krvl_int_lanes inside = px >= 0.0f && px <= 1.0f && py >= 0.0f && py <= 1.0f;
    const krvl_lanes black = (krvl_lanes)(0.0f);
    write_lanes(destination,
                (krvl_lanes4){select(black, sampled.x, inside), select(black, sampled.y, inside),
                              select(black, sampled.z, inside), select((krvl_lanes)(1.0f), sampled.w, inside)},
                tex.gid);
}

#endif
