// White balance by a von Kries adaptation in CAT02 cone space: a temperature and a tint move a
// reference white along and across the daylight locus, and colours are scaled by D65 white over
// that white. Host class of kernel_white_balance: WBKernel (framework/look/WBKernel.h); the
// colour head and the print kernels call source_white_balance. Self-contained: any effect
// header may include it.
#ifndef KORVELL_SHADERS_SHARED_WHITE_BALANCE_H
#define KORVELL_SHADERS_SHARED_WHITE_BALANCE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/KernelUtils.h"

/// CAT02 applied to linear Rec.709 RGB, and its inverse (their product is the identity to five
/// digits). Rows.
__constant float3x3 lin_2_lms_mat = {{(float3)(0.390405f, 0.549941f, 0.00892632f),
                                      (float3)(0.0708416f, 0.963172f, 0.00135775f),
                                      (float3)(0.0231082f, 0.128021f, 0.936245f)}};
__constant float3x3 lms_2_lin_mat = {{(float3)(2.85847f, -1.62879f, -0.0248910f),
                                      (float3)(-0.210182f, 1.15820f, 0.000324281f),
                                      (float3)(-0.0418120f, -0.118169f, 1.06867f)}};

/// The per-cone gains that map the reference white of (temperature, tint) onto D65; (1, 1, 1)
/// at 0, 0 to five digits. Depends only on the two settings, so a kernel that balances every
/// pixel by the same settings computes it once. A white off the usable part of the locus (only
/// settings far beyond the sliders reach one) gives no finite gains and leaves colours as they
/// are instead of turning them into NaN.
float3 white_balance_gains(float temperature, float tint) {
    const float x = 0.31271f - temperature * (temperature < 0.0f ? 0.1f : 0.05f);
    const float y = 2.87f * x - 3.0f * x * x - 0.27509507f + 0.05f * tint;
    // Reference white in XYZ with Y = 1.
    const float wx = x / y;
    const float wz = (1.0f - x - y) / y;
    const float l = 0.7328f * wx + 0.4296f - 0.1624f * wz;
    const float m = -0.7036f * wx + 1.6975f + 0.0061f * wz;
    const float s = 0.0030f * wx + 0.0136f + 0.9834f * wz;
    // Numerators: the cone response of D65 white.
    const float3 gains = (float3)(0.949237f / l, 1.03542f / m, 1.08728f / s);
    return all(isfinite(gains)) ? gains : (float3)(1.0f);
}

/// The colour balanced by `gains` (white_balance_gains), clipped to [0, 1]. The clip is written
/// with fmax/fmin so that even an overflow inside the products cannot pass a NaN on.
float3 apply_white_balance(float3 rgb, float3 gains) {
    const float3 lms = mat3x3_mul_vec3(lin_2_lms_mat, rgb) * gains;
    return fmin(fmax(mat3x3_mul_vec3(lms_2_lin_mat, lms), 0.0f), 1.0f);
}

/// apply_white_balance over lanes.
krvl_lanes3 lanes_apply_white_balance(krvl_lanes3 rgb, float3 gains) {
    const krvl_lanes3 lms = lanes3_mul(lanes3_mat3(lin_2_lms_mat, rgb), lanes3_uniform(gains));
    return lanes3_clip(lanes3_mat3(lms_2_lin_mat, lms), 0.0f, 1.0f);
}

float3 source_white_balance(float3 rgb, float temperature, float tint) {
    return apply_white_balance(rgb, white_balance_gains(temperature, tint));
}

/// temperature and tint: the mapped slider values, -0.8 to 0.8 by default. Alpha passes.
__kernel void kernel_white_balance(read_texture2d inTexture, write_texture2d outTexture, float temperature,
                                   float tint) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 color = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    write_image(outTexture, (float4)(source_white_balance(color.xyz, temperature, tint), color.w), tex.gid);
}

#endif
