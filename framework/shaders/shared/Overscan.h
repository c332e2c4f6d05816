// The overscan overlays: a gate image laid over the picture like a frame of a film strip, and a
// picture pasted into a larger frame. Host classes: OverscanOverlayKernel and
// ViewportOverlayKernel (framework/gate/).
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"

/// The overlay's top-left corner lies at `offset` (pixels, truncated toward zero). Inside the
/// overlay the picture shows under it; above and below, the picture continues with rows a whole
/// overlay height further down or up and the overlay repeats, like the neighbouring frames of a
/// strip; beside it the picture is black under the mirrored overlay. Every read is filtered at the
/// pixel's top-left corner.
__kernel void kernel_korvell_overscan_overlay(read_texture2d source, write_texture2d destination,
                                              read_texture2d overlay, float opacity, uint is_h_flipped,
                                              uint is_v_flipped, float2 offset) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float2 size = convert_float2(tex.size);
    const float2 overlay_size = (float2)((float)texture_width(overlay), (float)texture_height(overlay));
    const int2 o = convert_int2_sat(offset);
    const float2 gid = convert_float2(tex.gid);
    float2 c = convert_float2(tex.gid - o);
    float4 base = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    if (c.x >= 0.0f && c.x < overlay_size.x && c.y >= 0.0f && c.y < overlay_size.y) {
        base = read_image(source, gid / size);
    } else if (c.y < 0.0f) {
        const float k = ceil(-c.y / overlay_size.y);
        base = read_image(source, (float2)(gid.x, gid.y + overlay_size.y * k) / size);
        c.y += overlay_size.y;
    } else if (c.y >= overlay_size.y) {
        const float k = floor(c.y / overlay_size.y);
        base = read_image(source, (float2)(gid.x, gid.y - overlay_size.y * k) / size);
        c.y -= overlay_size.y;
    }
    const float2 position = (float2)(is_h_flipped ? overlay_size.x - c.x : c.x,
                                     is_v_flipped ? overlay_size.y - c.y : c.y) / overlay_size;
    const float4 ov = read_image(overlay, position);
    const float4 m = mix(base, ov, ov.w);
    write_image(destination, blend(base, m, KRVL_Normal, (float4)(opacity)), tex.gid);
}

/// The overlay over opaque black where it lies (its top-left corner at `offset`, pixels,
/// truncated toward zero); opaque red everywhere else. The source is never read: red covers it
/// whatever it holds (its own or another frame's, even not-a-number values).
__kernel void kernel_korvell_viewport_overlay(read_texture2d source, write_texture2d destination,
                                              read_texture2d overlay, float2 offset) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const int2 overlay_size = (int2)(texture_width(overlay), texture_height(overlay));
    const int2 c = tex.gid - convert_int2_sat(offset);
    float4 color = (float4)(1.0f, 0.0f, 0.0f, 1.0f);
    if (all(c >= (int2)(0)) && all(c < overlay_size)) {
        const float4 ov = read_image(overlay, convert_float2(c) / convert_float2(overlay_size));
        color = mix((float4)(0.0f, 0.0f, 0.0f, 1.0f), ov, ov.w);
    }
    write_image(destination, color, tex.gid);
}

#endif
