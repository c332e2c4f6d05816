// The separable pass of the fast blur. Host class: FastBlur (gpu/filters/FastBlur.h).
#ifndef KORVELL_SHADERS_SHARED_FAST_BLUR_H
#define KORVELL_SHADERS_SHARED_FAST_BLUR_H

#include "gpu/kernels/lib.h"

/// One direction of the blur: each of the `samples` pairs folds two neighbouring taps into one
/// bilinear read on each side of the centre, `offsets[i]` pixels away along `direction`. A read
/// that would leave the image on an axis reads the centre's coordinate on that axis instead.
__kernel void kernel_convolve2_line(read_texture2d inTexture, write_texture2d outTexture,
                                    __global const float* weights, __global const float* offsets, int samples,
                                    float2 direction) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float2 centre = convert_float2(tex.gid);
    const float2 last = convert_float2(tex.size - 1);
    float4 result = (float4)(0.0f);
    for (int i = 0; i < samples; ++i) {
        const float2 o = direction * offsets[i];
        float2 p0 = centre + o;
        float2 p1 = centre - o;
        if (p0.x < 0.0f || p0.x > last.x) p0.x = centre.x;
        if (p0.y < 0.0f || p0.y > last.y) p0.y = centre.y;
        if (p1.x < 0.0f || p1.x > last.x) p1.x = centre.x;
        if (p1.y < 0.0f || p1.y > last.y) p1.y = centre.y;
        result += weights[i] * (tex2D_bilinear(inTexture, p0.x, p0.y) + tex2D_bilinear(inTexture, p1.x, p1.y));
    }
    write_image(outTexture, result, tex.gid);
}

#endif
