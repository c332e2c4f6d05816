// Construction and conversion helpers of the vector types, and the C99 names of the built-ins.
#ifndef KORVELL_KERNELS_OPENCL_CMATH_H
#define KORVELL_KERNELS_OPENCL_CMATH_H

#include "gpu/kernels/types.h"

#define KRVL_OVERLOADABLE __attribute__((overloadable))

#define make_float2(x, y) ((float2)((x), (y)))
#define make_float3(x, y, z) ((float3)((x), (y), (z)))
#define make_float4(x, y, z, w) ((float4)((x), (y), (z), (w)))

#define fminf fmin
#define fmaxf fmax
#define floorf floor
#define fmodf fmod
#define powf pow
#define log2f log2
#define log10f log10

/// Row i of the matrix takes the x, y, z of ri.
float3x3 make_float3x3(float3 r0, float3 r1, float3 r2) {
    float3x3 m;
    m.v[0] = r0;
    m.v[1] = r1;
    m.v[2] = r2;
    return m;
}

/// Component i is row i dotted with v.
float3 matrix3x3_mul(float3x3 m, float3 v) {
    return (float3)(dot(m.v[0], v), dot(m.v[1], v), dot(m.v[2], v));
}

// Splats from scalars and conversions between vectors of one width; float to int truncates.
#define KRVL_SPLAT(N, T, S) T##N KRVL_OVERLOADABLE to_##T##N(S v) { return (T##N)((T)v); }
#define KRVL_CONVERT(N, T, S) T##N KRVL_OVERLOADABLE to_##T##N(S##N v) { return convert_##T##N(v); }
#define KRVL_CONVERSIONS(N, T) \
    KRVL_SPLAT(N, T, float) KRVL_SPLAT(N, T, int) KRVL_SPLAT(N, T, uint) \
    KRVL_CONVERT(N, T, float) KRVL_CONVERT(N, T, int) KRVL_CONVERT(N, T, uint)
KRVL_CONVERSIONS(2, float) KRVL_CONVERSIONS(3, float) KRVL_CONVERSIONS(4, float)
KRVL_CONVERSIONS(2, int) KRVL_CONVERSIONS(3, int) KRVL_CONVERSIONS(4, int)
KRVL_CONVERSIONS(2, uint) KRVL_CONVERSIONS(3, uint) KRVL_CONVERSIONS(4, uint)
#undef KRVL_CONVERSIONS
#undef KRVL_CONVERT
#undef KRVL_SPLAT

float4 KRVL_OVERLOADABLE to_float4(float3 v, float w) { return (float4)(v, w); }
float3 KRVL_OVERLOADABLE to_float3(float4 v) { return v.xyz; }

#endif
