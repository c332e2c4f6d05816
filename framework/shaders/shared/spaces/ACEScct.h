// ACEScct, ACEScg and the AP0 / AP1 primaries, and the path from ACEScct to encoded linear Rec. 709
// RGB and back. Matrices carry no chromatic adaptation. Alpha passes unchanged throughout.
#ifndef KORVELL_SHADERS_SHARED_SPACES_ACESCCT_H
#define KORVELL_SHADERS_SHARED_SPACES_ACESCCT_H

#include "framework/shaders/shared/spaces/LinearRgb.h"

// NORM_CC_MIN and NORM_CC_MAX equal these bounds. ACEScct_to_linear_rgb and linear_rgb_to_ACEScct
// map the normalised values 0 and 1 onto them.
#define ACES_CC_MIN -0.35844748858447484f
#define ACES_CC_MAX 1.4679963120447153f
#define NORM_CC_MIN ACES_CC_MIN
#define NORM_CC_MAX ACES_CC_MAX
#define ACES_CCT_MAX ACES_CC_MAX
#define ACES_CCT_MIN 0.0729055341958355f
// ACES_C1 is the linear breakpoint between the straight toe and the log segment, and ACES_C3 is
// its ACEScct value: (log2(0.0078125) + 9.72) / 17.52 = 2.72 / 17.52 ≈ 0.155251. ACES_C2 ×
// 0.0078125 + ACES_CCT_MIN gives the same value, so the two pieces meet there.
#define ACES_C1 0.0078125f
#define ACES_C2 10.5402377416545f
#define ACES_C3 0.155251141552511f

// Inverse of ACEScg_to_ACEScct below ACES_CCT_MAX. From ACES_CCT_MAX up, the result is held at
// 65504, the largest finite half-float, which is where exp2(17.52 × 1.468 - 9.72) ≈ exp2(15.999)
// lands.
float KRVL_OVERLOADABLE ACEScct_to_ACEScg(float c) {
    if (c <= ACES_C3) return (c - ACES_CCT_MIN) / ACES_C2;
    if (c < ACES_CCT_MAX) return exp2(17.52f * c - 9.72f);
    return 65504.0f;
}

// Zero and negative values take the linear toe, so log2 only ever sees values above ACES_C1.
// Linear 0 maps to ACES_CCT_MIN.
float KRVL_OVERLOADABLE ACEScg_to_ACEScct(float c) {
    if (c <= ACES_C1) return ACES_C2 * c + ACES_CCT_MIN;
    return (log2(c) + 9.72f) / 17.52f;
}

float3 KRVL_OVERLOADABLE ACEScct_to_ACEScg(float3 c) {
    return (float3)(ACEScct_to_ACEScg(c.x), ACEScct_to_ACEScg(c.y), ACEScct_to_ACEScg(c.z));
}

float3 KRVL_OVERLOADABLE ACEScg_to_ACEScct(float3 c) {
    return (float3)(ACEScg_to_ACEScct(c.x), ACEScg_to_ACEScct(c.y), ACEScg_to_ACEScct(c.z));
}

float3x3 aces_AP0_to_XYZ(void) {
    return make_float3x3((float3)(0.9525523959f, 0.0f, 0.0000936786f), (float3)(0.3439664498f, 0.7281660966f, -0.0721325464f),
                         (float3)(0.0f, 0.0f, 1.0088251844f));
}
float3x3 aces_XYZ_to_AP0(void) {
    return make_float3x3((float3)(1.0498110175f, 0.0f, -0.0000974845f), (float3)(-0.4959030231f, 1.3733130458f, 0.0982400361f),
                         (float3)(0.0f, 0.0f, 0.9912520182f));
}
float3x3 aces_AP1_to_XYZ(void) {
    return make_float3x3((float3)(0.6624541811f, 0.1340042065f, 0.1561876870f), (float3)(0.2722287168f, 0.6740817658f, 0.0536895174f),
                         (float3)(-0.0055746495f, 0.0040607335f, 1.0103391003f));
}
float3x3 aces_XYZ_to_AP1(void) {
    return make_float3x3((float3)(1.6410233797f, -0.3248032942f, -0.2364246952f), (float3)(-0.6636628587f, 1.6153315917f, 0.0167563477f),
                         (float3)(0.0117218943f, -0.0082844420f, 0.9883948585f));
}

// Goes from AP0 through XYZ to AP1 (ACEScg) and then to ACEScct. Unlike linear_rgb_to_ACEScct, the
// result is not normalised.
float4 AP0_to_ACEScct(float4 c) {
    const float3 ap1 = float3_multiply_float3x3(float3_multiply_float3x3(c.xyz, aces_AP0_to_XYZ()), aces_XYZ_to_AP1());
    return (float4)(ACEScg_to_ACEScct(ap1), c.w);
}

float4 ACEScct_to_AP0(float4 c) {
    const float3 xyz = float3_multiply_float3x3(ACEScct_to_ACEScg(c.xyz), aces_AP1_to_XYZ());
    return (float4)(float3_multiply_float3x3(xyz, aces_XYZ_to_AP0()), c.w);
}

/// `c` holds ACEScct normalised to [0, 1] over [ACES_CC_MIN, ACES_CC_MAX]; the result is encoded
/// linear Rec. 709 RGB.
float4 ACEScct_to_linear_rgb(float4 c) {
    // Example: c = 0 gives cct = ACES_CC_MIN ≈ -0.3584, which lies in the toe, so linear ≈
    // (-0.3584 - 0.0729) / 10.540 ≈ -0.0409. c = 1 gives ACES_CCT_MAX and therefore 65504.
    const float3 cct = c.xyz * (NORM_CC_MAX - NORM_CC_MIN) + NORM_CC_MIN;
    const float3 xyz = float3_multiply_float3x3(ACEScct_to_ACEScg(cct), aces_AP1_to_XYZ());
    return (float4)(linear_rgb_encode(xyz_to_linear_rgb(xyz)), c.w);
}

float4 linear_rgb_to_ACEScct(float4 c) {
    const float3 xyz = linear_rgb_to_xyz(linear_rgb_decode(c.xyz));
    const float3 cct = ACEScg_to_ACEScct(float3_multiply_float3x3(xyz, aces_XYZ_to_AP1()));
    return (float4)((cct - NORM_CC_MIN) / (NORM_CC_MAX - NORM_CC_MIN), c.w);
}

#endif
