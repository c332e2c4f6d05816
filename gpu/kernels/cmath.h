// Scalar and vector math helpers shared by every kernel.
#ifndef KORVELL_KERNELS_CMATH_H
#define KORVELL_KERNELS_CMATH_H

#include "gpu/kernels/constants.h"
#include "gpu/kernels/opencl/cmath.h"

float KRVL_OVERLOADABLE fracf(float v) { return v - floor(v); }
float2 KRVL_OVERLOADABLE fracf(float2 v) { return v - floor(v); }
float3 KRVL_OVERLOADABLE fracf(float3 v) { return v - floor(v); }
float4 KRVL_OVERLOADABLE fracf(float4 v) { return v - floor(v); }

// The same formula as fracf under the name fract, taking one argument; no float4 form is declared
// here.
float KRVL_OVERLOADABLE fract(float v) { return v - floor(v); }
float2 KRVL_OVERLOADABLE fract(float2 v) { return v - floor(v); }
float3 KRVL_OVERLOADABLE fract(float3 v) { return v - floor(v); }

// a + t * (b - a): t = 0 gives a, t = 1 gives b up to rounding, and t outside [0, 1] extrapolates,
// e.g. lerp(2, 6, 1.5) = 2 + 1.5 * 4 = 8.
float KRVL_OVERLOADABLE lerp(float a, float b, float t) { return a + t * (b - a); }
float2 KRVL_OVERLOADABLE lerp(float2 a, float2 b, float t) { return a + t * (b - a); }
float3 KRVL_OVERLOADABLE lerp(float3 a, float3 b, float t) { return a + t * (b - a); }
float4 KRVL_OVERLOADABLE lerp(float4 a, float4 b, float t) { return a + t * (b - a); }

float3 KRVL_OVERLOADABLE abs(float3 v) { return fabs(v); }

// A weighted sum with kIMP_Y_YCbCr_factor; the weights add to 1, so grey (1, 1, 1) gives 1.
float KRVL_OVERLOADABLE lum(float3 c) { return dot(c, kIMP_Y_YCbCr_factor); }

/// The largest of the three components.
float max_component(float3 v) { return fmax(fmax(v.x, v.y), v.z); }

/// Forward 2^(in * slope - offset), inverse (log2(in) + offset) / slope; unchanged for
/// KRVL_None or slope 0.
#define KRVL_LINEAR_LOG(T) \
    T KRVL_OVERLOADABLE linear_log(T in, float slope, float offset, KRVL_TransformDirection direction) { \
        if (direction == KRVL_None || slope == 0.0f) return in; \
        if (direction == KRVL_Forward) return exp2(in * slope - offset); \
        return (log2(in) + offset) / slope; \
    }
/// Forward in^slope, inverse in^(1/slope); the offset is not used.
#define KRVL_LINEAR_POW(T) \
    T KRVL_OVERLOADABLE linear_pow(T in, float slope, float offset, KRVL_TransformDirection direction) { \
        (void)offset; \
        if (direction == KRVL_None) return in; \
        if (direction == KRVL_Forward) return pow(in, (T)slope); \
        return pow(in, (T)(1.0f / slope)); \
    }
// Each macro call emits one overload per type; the macros are removed right after, so their names
// stay local to this header.
KRVL_LINEAR_LOG(float) KRVL_LINEAR_LOG(float2) KRVL_LINEAR_LOG(float3) KRVL_LINEAR_LOG(float4)
KRVL_LINEAR_LOG(float16)
KRVL_LINEAR_POW(float) KRVL_LINEAR_POW(float2) KRVL_LINEAR_POW(float3) KRVL_LINEAR_POW(float4)
KRVL_LINEAR_POW(float16)
#undef KRVL_LINEAR_LOG
#undef KRVL_LINEAR_POW

/// The transfer blended in by smoothstep(0, 1, opacity).
float KRVL_OVERLOADABLE linear_log(float in, float slope, float offset, KRVL_TransformDirection direction, float opacity) {
    // smoothstep clamps the opacity: 0 or below returns in, and 1 or above gives the full
    // transfer. For example, in 1, slope 1, offset 0 and forward give exp2(1) = 2, and opacity 0.5
    // then gives mix(1, 2, 0.5) = 1.5.
    return mix(in, linear_log(in, slope, offset, direction), smoothstep(0.0f, 1.0f, opacity));
}
float KRVL_OVERLOADABLE linear_pow(float in, float slope, float offset, KRVL_TransformDirection direction, float opacity) {
    return mix(in, linear_pow(in, slope, offset, direction), smoothstep(0.0f, 1.0f, opacity));
}

#endif
