// The overscan: the gate image composed from the gate cache's pieces, laid over the picture like
// a frame of a film strip, and a picture pasted into a larger frame. Host classes:
// OverscanAssembleKernel, OverscanOverlayKernel and ViewportOverlayKernel (framework/gate/).
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/OverscanParams.h"

/// `layer` composited over `c` with its alpha scaled by `opacity`. A transparent layer changes
/// the colour by float rounding at most (c.rgb c.a / c.a): it is left out, which saves a division
/// where the gate pieces are clear.
float4 overscan_layer(float4 c, float4 layer, float opacity) {
    layer.w *= opacity;
    if (layer.w == 0.0f) return c;
    return blend_normal(c, layer);
}

/// The gate image's texel at gid of a W x H gate (`size`) from its four border pieces and the two
/// perforation strips, and in `mask` the mask there: 1 everywhere but under perforation holes.
/// Every read is a nearest read clamped to the piece's edge, so beyond a piece's own extent its
/// edge texels repeat. The perforation exposure darkens only colours below mid luma and brightens
/// every colour; `gain` is 2 to the power of the exposure, worked out once by the caller.
float4 overscan_gate_texel(read_texture2d gate_left, read_texture2d gate_right, read_texture2d gate_top,
                           read_texture2d gate_bottom, read_texture2d perforation_left,
                           read_texture2d perforation_right, const overscan_params_t* params, float gain, int2 gid,
                           int2 size, float* mask) {
    const float opacity = params->opacity;
    const int left_width = texture_width(gate_left);
    const int right_width = texture_width(gate_right);
    const int2 right_size = (int2)(right_width, texture_height(gate_right));
    const int middle = size.x - right_width - left_width;
    float4 c = (float4)(0.0f);

    if (gid.x < left_width) c = overscan_layer(c, read_image(gate_left, gid), opacity);
    const int2 right = gid - size + right_size;
    if (all(right >= (int2)(0)) && all(right < size)) c = overscan_layer(c, read_image(gate_right, right), opacity);
    const int2 top = (int2)(gid.x - left_width, gid.y);
    if (top.x >= 0 && top.x < middle) c = overscan_layer(c, read_image(gate_top, top), opacity);
    const int2 bottom = (int2)(gid.x - left_width, gid.y - size.y + texture_height(gate_bottom));
    if (bottom.x >= 0 && bottom.y >= 0 && bottom.x < middle && bottom.y < size.y)
        c = overscan_layer(c, read_image(gate_bottom, bottom), opacity);

    const float left_opacity = params->perforation.left_opacity;
    const float right_opacity = params->perforation.right_opacity;
    float left_mask = 0.0f, right_mask = 0.0f;
    const int2 left_hole = (int2)(gid.x, gid.y - (int)floor(params->perforation.l_offset.y * (float)size.y));
    if (all(left_hole >= (int2)(0)) && all(left_hole < size) && left_opacity > 0.0f) {
        const float4 s = read_image(perforation_left, left_hole);
        left_mask = s.w;
        c = overscan_layer(c, s, opacity * left_opacity);
    }
    // Mirrored left to right.
    const float2 r_offset = params->perforation.r_offset;
    const int2 right_hole = (int2)(texture_width(perforation_right) - (gid.x - (int)(r_offset.x * (float)size.x)),
                                   gid.y - (int)(r_offset.y * (float)size.y));
    if (all(right_hole >= (int2)(0)) && all(right_hole < size) && right_opacity > 0.0f) {
        const float4 s = read_image(perforation_right, right_hole);
        right_mask = s.w;
        c = overscan_layer(c, s, opacity * right_opacity);
    }

    if (lum(c.xyz) < 0.5f || params->perforation.exposure >= 0.0f) {
        c.xyz = clamp(c.xyz * gain, 0.0f, 1.0f);
        c = clamp(c, 0.0f, 1.0f);
    }
    *mask = clamp(1.0f - (left_mask + right_mask), 0.0f, 1.0f);
    return c;
}

/// The gate image of a W x H gate and beside it its mask (m, m, m, 1), as overscan_gate_texel
/// gives them. The source is never read.
__kernel void kernel_korvell_overscan(read_texture2d inTexture, write_texture2d outTexture, read_texture2d gate_left,
                                      read_texture2d gate_right, read_texture2d gate_top,
                                      read_texture2d gate_bottom, read_texture2d perforation_left,
                                      read_texture2d perforation_right, write_texture2d damage_mask,
                                      global const overscan_params_t* params) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const overscan_params_t record = *params;
    float m = 1.0f;
    const float4 c = overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                         perforation_right, &record, exp2(record.perforation.exposure), tex.gid,
                                         tex.size, &m);
    write_image(damage_mask, (float4)(m, m, m, 1.0f), tex.gid);
    write_image(outTexture, c, tex.gid);
}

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
