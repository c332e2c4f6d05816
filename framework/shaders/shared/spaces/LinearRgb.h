// Linear Rec. 709 RGB (sRGB primaries, D65) to and from CIE XYZ, and the Rec. 709-style transfer
// curve (linear toe below 0.0181, power 0.45 above).
#ifndef KORVELL_SHADERS_SHARED_SPACES_LINEAR_RGB_H
#define KORVELL_SHADERS_SHARED_SPACES_LINEAR_RGB_H

#include "gpu/kernels/cmatrix_ops.h"

// The two matrices are the D65 Rec. 709 XYZ-to-RGB and RGB-to-XYZ pair, each the inverse of the
// other, so a round trip returns the input up to float rounding.
float3 xyz_to_linear_rgb(float3 xyz) {
    const float3x3 m = make_float3x3((float3)(3.2404542f, -1.5371385f, -0.4985314f),
                                     (float3)(-0.9692660f, 1.8760108f, 0.0415560f),
                                     (float3)(0.0556434f, -0.2040259f, 1.0572252f));
    return float3_multiply_float3x3(xyz, m);
}

float3 linear_rgb_to_xyz(float3 rgb) {
    const float3x3 m = make_float3x3((float3)(0.4124564f, 0.3575761f, 0.1804375f),
                                     (float3)(0.2126729f, 0.7151522f, 0.0721750f),
                                     (float3)(0.0193339f, 0.1191920f, 0.9503041f));
    return float3_multiply_float3x3(rgb, m);
}

// Negative values take the linear branch in both directions, so pow never sees a negative base.
// Decode's threshold 0.08145 is 4.5 × 0.0181, the encoded end of the toe, and encode(1) = 1.099 -
// 0.099 = 1.
float KRVL_OVERLOADABLE linear_rgb_encode(float l) { return l < 0.0181f ? 4.5f * l : 1.099f * pow(l, 0.45f) - 0.099f; }
float KRVL_OVERLOADABLE linear_rgb_decode(float v) {
    return v < 0.08145f ? v / 4.5f : pow((v + 0.099f) / 1.099f, 1.0f / 0.45f);
}
float3 KRVL_OVERLOADABLE linear_rgb_encode(float3 l) {
    return (float3)(linear_rgb_encode(l.x), linear_rgb_encode(l.y), linear_rgb_encode(l.z));
}
float3 KRVL_OVERLOADABLE linear_rgb_decode(float3 v) {
    return (float3)(linear_rgb_decode(v.x), linear_rgb_decode(v.y), linear_rgb_decode(v.z));
}

#endif
