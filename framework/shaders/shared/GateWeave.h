// Gate weave: one frame's drift of the picture in the camera gate. Host class: GateWeaveKernel
// (framework/gate/GateWeaveKernel.h).
#ifndef KORVELL_SHADERS_SHARED_GATE_WEAVE_H
#define KORVELL_SHADERS_SHARED_GATE_WEAVE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// Samples the source at the pixel's top-left corner zoomed by `scale` and turned by `angle`
/// (radians) about the centre, then shifted by (translate_x, translate_y) in fractions of the
/// frame. The rotation runs in square pixels: the vertical offset is measured in widths while it
/// turns. The source has the destination's size.
///
/// A sampling position outside [0, 1] on either axis, or not a number, gives opaque black: the
/// chain does not clear its textures, so an unwritten pixel would show an older frame.
__kernel void kernel_gate_weave(read_texture2d source, write_texture2d destination, float scale, float translate_x,
                                float translate_y, float angle) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 size = convert_float2(tex.size);
    const float aspect = size.x / size.y;
    float2 uv = convert_float2(tex.gid) / size - 0.5f;
    uv.y /= aspect;
    uv *= scale;
    // The angle is the same for every pixel; the native forms cost a fraction of the exact ones
    // on CPU devices and differ by about 1e-6.
    const float c = native_cos(angle);
    const float s = native_sin(angle);
    uv = mat2x2_mul_vec2((float4)(c, s, -s, c), uv);
    uv.y *= aspect;
    const float2 position = uv + (float2)(translate_x, translate_y) + 0.5f;
    float4 color = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    // Written so that a NaN fails the test.
    if (position.x >= 0.0f && position.x <= 1.0f && position.y >= 0.0f && position.y <= 1.0f)
        color = read_image(source, position);
    write_image(destination, color, tex.gid);
}

#endif
