// Colour matrix products. A float3x3 is three rows (gpu/kernels/opencl/opencl_types.h); a 4 x 4
// matrix is a float16 read row by row (s0 to s3 the first row).
#ifndef KORVELL_KERNELS_CMATRIX_OPS_H
#define KORVELL_KERNELS_CMATRIX_OPS_H

#include "gpu/kernels/opencl/cmath.h"

/// The rows of M applied to v.
float3 float3_multiply_float3x3(float3 v, float3x3 M) {
    return (float3)(dot(M.v[0], v), dot(M.v[1], v), dot(M.v[2], v));
}

/// The ordinary product M N.
float3x3 float3x3_multiply_float3x3(float3x3 M, float3x3 N) {
    const float3 c0 = (float3)(N.v[0].x, N.v[1].x, N.v[2].x);
    const float3 c1 = (float3)(N.v[0].y, N.v[1].y, N.v[2].y);
    const float3 c2 = (float3)(N.v[0].z, N.v[1].z, N.v[2].z);
    float3x3 r;
    for (int i = 0; i < 3; ++i) r.v[i] = (float3)(dot(M.v[i], c0), dot(M.v[i], c1), dot(M.v[i], c2));
    return r;
}

float4 float4_multiply_float4x4(float4 v, float16 M) {
    return (float4)(dot(M.s0123, v), dot(M.s4567, v), dot(M.s89ab, v), dot(M.scdef, v));
}

float16 float4x4_multiply_float4x4(float16 M, float16 N) {
    const float4 c0 = N.s048c, c1 = N.s159d, c2 = N.s26ae, c3 = N.s37bf;
    const float4 r0 = M.s0123, r1 = M.s4567, r2 = M.s89ab, r3 = M.scdef;
    return (float16)(dot(r0, c0), dot(r0, c1), dot(r0, c2), dot(r0, c3), dot(r1, c0), dot(r1, c1), dot(r1, c2),
                     dot(r1, c3), dot(r2, c0), dot(r2, c1), dot(r2, c2), dot(r2, c3), dot(r3, c0), dot(r3, c1),
                     dot(r3, c2), dot(r3, c3));
}

#endif
