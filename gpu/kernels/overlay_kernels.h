// Placing a smaller picture over a frame, optionally mirrored, at a pixel offset. Host class: the
// overlay kernel of the film-look effects.
#ifndef KORVELL_KERNELS_OVERLAY_KERNELS_H
#define KORVELL_KERNELS_OVERLAY_KERNELS_H

#include "gpu/kernels/blend.h"
#include "gpu/kernels/resample.h"

/// Overlay texel (0, 0) lands on destination texel `offset` (truncated); outside the overlay the
/// frame shows through.
__kernel void kernel_overlay_image(read_texture2d source, write_texture2d destination,
                                   read_texture2d overlay, float opacity, uint is_h_flipped,
                                   uint is_v_flipped, float2 offset) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 base = sampled_color(source, tex.size, tex.gid);
    const int2 overlay_size = (int2)(texture_width(overlay), texture_height(overlay));
    int2 p = tex.gid - convert_int2(offset);
    float4 o = (float4)(0.0f);
    if (all(p >= (int2)(0)) && all(p < overlay_size)) {
        if (is_h_flipped) p.x = overlay_size.x - 1 - p.x;
        if (is_v_flipped) p.y = overlay_size.y - 1 - p.y;
        o = read_image(overlay, p);
    }
    const float4 r = mix(base, o, o.w);
    write_image(destination, blend(base, r, KRVL_Normal, (float4)(opacity)), tex.gid);
}

#endif
