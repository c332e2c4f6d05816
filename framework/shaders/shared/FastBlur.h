// The separable pass of the fast blur. Host class: FastBlur (gpu/filters/FastBlur.h).
#ifndef KORVELL_SHADERS_SHARED_FAST_BLUR_H
#define KORVELL_SHADERS_SHARED_FAST_BLUR_H

#include "gpu/kernels/lib.h"

/// One direction of the blur: each of the `samples` pairs folds two neighbouring taps into one
/// bilinear read on each side of the centre, `offsets[i]` pixels away along `direction`. A read
/// that would leave the image on an axis reads the centre's coordinate on that axis instead.
/// Lane-wise (gpu/kernels/lanes.h): the lanes share the row, so only their columns differ.
__kernel void kernel_convolve2_line(read_texture2d inTexture, write_texture2d outTexture,
                                    __global const float* weights, __global const float* offsets, int samples,
                                    float2 direction) {
    const Texel2d tex = KRVL_LANES2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes cx = (float)tex.gid.x + krvl_lane_index();
    const float cy = (float)tex.gid.y;
    const float2 last = convert_float2(tex.size - 1);
    krvl_lanes4 result;
    result.x = result.y = result.z = result.w = (krvl_lanes)(0.0f);
    for (int i = 0; i < samples; ++i) {
        const float2 o = direction * offsets[i];
        krvl_lanes x0 = cx + o.x, x1 = cx - o.x;
        float y0 = cy + o.y, y1 = cy - o.y;
        x0 = x0 < 0.0f || x0 > last.x ? cx : x0;
        x1 = x1 < 0.0f || x1 > last.x ? cx : x1;
        if (y0 < 0.0f || y0 > last.y) y0 = cy;
        if (y1 < 0.0f || y1 > last.y) y1 = cy;
        const krvl_lanes4 a = lanes_bilinear(inTexture, x0, y0), b = lanes_bilinear(inTexture, x1, y1);
        const float w = weights[i];
        result.x += w * (a.x + b.x);
        result.y += w * (a.y + b.y);
        result.z += w * (a.z + b.z);
        result.w += w * (a.w + b.w);
    }
    write_lanes(outTexture, result, tex.gid);
}

#endif
