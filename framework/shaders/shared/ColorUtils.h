// Colour conversions shared by the film-look kernels: RGB (sRGB-encoded, nominally [0, 1]),
// CIE XYZ (white Y = 100, D65), CIE Lab (L in [0, 100]), HSV (all three in [0, 1], hue in turns)
// and analogue BT.601 YUV; the Rec.709 and sRGB transfer curves. Pure per-pixel functions.
#ifndef KORVELL_SHADERS_SHARED_COLOR_UTILS_H
#define KORVELL_SHADERS_SHARED_COLOR_UTILS_H

#include "gpu/kernels/lib.h"

/// x^y for x > 0, as exp2(y log2 x): the device library's pow, with its special cases, is
/// several times slower, and the curves below only raise positive values.
float KRVL_OVERLOADABLE krvl_pow_positive(float x, float y) { return exp2(y * log2(x)); }
float3 KRVL_OVERLOADABLE krvl_pow_positive(float3 x, float y) { return exp2(y * log2(x)); }

float srgb2rgb_transform(float c, float gamma) {
    return c <= 0.04045f ? c / 12.92f : krvl_pow_positive((c + 0.055f) / 1.055f, gamma);
}

float rgb2srgb_transform(float c, float gamma) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * krvl_pow_positive(c, 1.0f / gamma) - 0.055f;
}

// The three-component forms choose per component with select rather than branches, so the
// compiler keeps them in vector form (the power of a component below the break is computed and
// discarded).
float3 srgb2rgb_transform_r3(float3 c, float gamma) {
    return select(krvl_pow_positive((c + 0.055f) / 1.055f, gamma), c / 12.92f, islessequal(c, (float3)(0.04045f)));
}

float3 rgb2srgb_transform_r3(float3 c, float gamma) {
    return select(1.055f * krvl_pow_positive(c, 1.0f / gamma) - 0.055f, 12.92f * c,
                  islessequal(c, (float3)(0.0031308f)));
}

float3 IMPsrgb2rgb(float3 c) { return srgb2rgb_transform_r3(c, kIMP_RGB2SRGB_Gamma); }
float3 IMPrgb2srgb(float3 c) { return rgb2srgb_transform_r3(c, kIMP_RGB2SRGB_Gamma); }

float rec709_gamma22_to_rec709_linear_channel(float x) {
    return x < 0.081f ? x / 4.5f : krvl_pow_positive((x + 0.099f) / 1.099f, 1.0f / 0.45f);
}

float rec709_linear_to_rec709_gamma22_channel(float x) {
    return x < 0.018f ? 4.5f * x : 1.099f * krvl_pow_positive(x, 0.45f) - 0.099f;
}

float3 rec709_gamma22_to_rec709_linear(float3 c) {
    return select(krvl_pow_positive((c + 0.099f) / 1.099f, 1.0f / 0.45f), c / 4.5f, isless(c, (float3)(0.081f)));
}

float3 rec709_linear_to_rec709_gamma22(float3 c) {
    return select(1.099f * krvl_pow_positive(c, 0.45f) - 0.099f, 4.5f * c, isless(c, (float3)(0.018f)));
}

/// sRGB-encoded RGB to XYZ scaled so that white has Y = 100.
float3 IMPrgb_2_XYZ(float3 rgb) {
    const float3 c = IMPsrgb2rgb(rgb);
    return (float3)(41.24f * c.x + 35.76f * c.y + 18.05f * c.z,
                    21.26f * c.x + 71.52f * c.y + 7.22f * c.z,
                    1.93f * c.x + 11.92f * c.y + 95.05f * c.z);
}

float KRVL_OVERLOADABLE krvl_lab_f(float t) { return t > 0.008856f ? cbrt(t) : 7.787f * t + 16.0f / 116.0f; }
float3 KRVL_OVERLOADABLE krvl_lab_f(float3 t) {
    return select(7.787f * t + 16.0f / 116.0f, cbrt(t), isgreater(t, (float3)(0.008856f)));
}

float3 krvl_lab_f_inverse(float3 f) {
    const float3 f3 = f * f * f;
    return select((f - 16.0f / 116.0f) / 7.787f, f3, isgreater(f3, (float3)(0.008856f)));
}

float3 IMPXYZ_2_Lab(float3 xyz) {
    const float3 f = krvl_lab_f(xyz / (float3)(kIMP_Cielab_X, kIMP_Cielab_Y, kIMP_Cielab_Z));
    return (float3)(116.0f * f.y - 16.0f, 500.0f * (f.x - f.y), 200.0f * (f.y - f.z));
}

float3 IMPLab_2_XYZ(float3 lab) {
    const float fy = (lab.x + 16.0f) / 116.0f;
    const float3 f = (float3)(lab.y / 500.0f + fy, fy, fy - lab.z / 200.0f);
    return krvl_lab_f_inverse(f) * (float3)(kIMP_Cielab_X, kIMP_Cielab_Y, kIMP_Cielab_Z);
}

/// XYZ (white Y = 100) to sRGB-encoded RGB, clipped to [0, 1] per component. The clip is written
/// with fmax/fmin, which drop a NaN (from an XYZ that overflowed), so the result is always a colour.
float3 IMPXYZ_2_rgb(float3 xyz) {
    const float3 v = xyz / 100.0f;
    const float3 linear = (float3)(3.2406f * v.x - 1.5372f * v.y - 0.4986f * v.z,
                                   -0.9689f * v.x + 1.8758f * v.y + 0.0415f * v.z,
                                   0.0557f * v.x - 0.2040f * v.y + 1.0570f * v.z);
    return fmin(fmax(IMPrgb2srgb(linear), 0.0f), 1.0f);
}

float3 IMPrgb2lab(float3 rgb) { return IMPXYZ_2_Lab(IMPrgb_2_XYZ(rgb)); }
float3 IMPlab2rgb(float3 lab) { return IMPXYZ_2_rgb(IMPLab_2_XYZ(lab)); }

// The Lab conversions over lanes (gpu/kernels/lanes.h): the formulas above, lane by lane.

krvl_lanes lanes_pow_positive(krvl_lanes x, float y) { return exp2(y * log2(x)); }

krvl_lanes lanes_srgb2rgb(krvl_lanes c) {
    return select(lanes_pow_positive((c + 0.055f) / 1.055f, kIMP_RGB2SRGB_Gamma), c / 12.92f,
                  islessequal(c, (krvl_lanes)(0.04045f)));
}

krvl_lanes lanes_rgb2srgb(krvl_lanes c) {
    return select(1.055f * lanes_pow_positive(c, 1.0f / kIMP_RGB2SRGB_Gamma) - 0.055f, 12.92f * c,
                  islessequal(c, (krvl_lanes)(0.0031308f)));
}

/// IMPrgb_2_XYZ.
krvl_lanes3 lanes_rgb2xyz(krvl_lanes3 rgb) {
    const krvl_lanes3 c = lanes3(lanes_srgb2rgb(rgb.x), lanes_srgb2rgb(rgb.y), lanes_srgb2rgb(rgb.z));
    return lanes3(41.24f * c.x + 35.76f * c.y + 18.05f * c.z, 21.26f * c.x + 71.52f * c.y + 7.22f * c.z,
                  1.93f * c.x + 11.92f * c.y + 95.05f * c.z);
}

krvl_lanes lanes_lab_f(krvl_lanes t) {
    return select(7.787f * t + 16.0f / 116.0f, cbrt(t), isgreater(t, (krvl_lanes)(0.008856f)));
}

krvl_lanes lanes_lab_f_inverse(krvl_lanes f) {
    const krvl_lanes f3 = f * f * f;
    return select((f - 16.0f / 116.0f) / 7.787f, f3, isgreater(f3, (krvl_lanes)(0.008856f)));
}

/// IMPXYZ_2_Lab.
krvl_lanes3 lanes_xyz2lab(krvl_lanes3 xyz) {
    const krvl_lanes fx = lanes_lab_f(xyz.x / kIMP_Cielab_X);
    const krvl_lanes fy = lanes_lab_f(xyz.y / kIMP_Cielab_Y);
    const krvl_lanes fz = lanes_lab_f(xyz.z / kIMP_Cielab_Z);
    return lanes3(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz));
}

/// IMPLab_2_XYZ.
krvl_lanes3 lanes_lab2xyz(krvl_lanes3 lab) {
    const krvl_lanes fy = (lab.x + 16.0f) / 116.0f;
    return lanes3(lanes_lab_f_inverse(lab.y / 500.0f + fy) * kIMP_Cielab_X, lanes_lab_f_inverse(fy) * kIMP_Cielab_Y,
                  lanes_lab_f_inverse(fy - lab.z / 200.0f) * kIMP_Cielab_Z);
}

/// IMPXYZ_2_rgb, clipped to [0, 1] with fmax/fmin.
krvl_lanes3 lanes_xyz2rgb(krvl_lanes3 xyz) {
    const krvl_lanes3 v = lanes3(xyz.x / 100.0f, xyz.y / 100.0f, xyz.z / 100.0f);
    const krvl_lanes3 linear = lanes3(3.2406f * v.x - 1.5372f * v.y - 0.4986f * v.z,
                                      -0.9689f * v.x + 1.8758f * v.y + 0.0415f * v.z,
                                      0.0557f * v.x - 0.2040f * v.y + 1.0570f * v.z);
    return lanes3_clip(lanes3(lanes_rgb2srgb(linear.x), lanes_rgb2srgb(linear.y), lanes_rgb2srgb(linear.z)), 0.0f,
                       1.0f);
}

krvl_lanes3 lanes_rgb2lab(krvl_lanes3 rgb) { return lanes_xyz2lab(lanes_rgb2xyz(rgb)); }
krvl_lanes3 lanes_lab2rgb(krvl_lanes3 lab) { return lanes_xyz2rgb(lanes_lab2xyz(lab)); }

/// Branch-free: the selections are step/mix, the divisions carry a 1e-10 guard, so black and
/// greys give hue 0 and saturation 0.
float3 IMPrgb2hsv(float3 c) {
    const float4 K = (float4)(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);
    const float4 p = mix((float4)(c.z, c.y, K.w, K.z), (float4)(c.y, c.z, K.x, K.y), step(c.z, c.y));
    const float4 q = mix((float4)(p.x, p.y, p.w, c.x), (float4)(c.x, p.y, p.z, p.x), step(p.x, c.x));
    const float d = q.x - fmin(q.w, q.y);
    const float e = 1.0e-10f;
    return (float3)(fabs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x);
}

float3 IMPhsv2rgb(float3 c) {
    const float4 K = (float4)(1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 3.0f);
    const float3 p = fabs(fract((float3)(c.x) + K.xyz) * 6.0f - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0f, 1.0f), c.y);
}

float3 IMPrgb2yuv_n(float3 c) {
    return (float3)(0.299f * c.x + 0.587f * c.y + 0.114f * c.z,
                    -0.14713f * c.x - 0.28886f * c.y + 0.436f * c.z,
                    0.615f * c.x - 0.51499f * c.y - 0.10001f * c.z);
}

float3 IMPyuv_n2rgb(float3 c) {
    return (float3)(c.x + 1.13983f * c.z, c.x - 0.39465f * c.y - 0.58060f * c.z, c.x + 2.03211f * c.y);
}

#endif
