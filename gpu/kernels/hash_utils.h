// Hash-based random numbers: the same bits in give the same value out, on every run and device.
#ifndef KORVELL_KERNELS_HASH_UTILS_H
#define KORVELL_KERNELS_HASH_UTILS_H

#include "gpu/kernels/opencl/cmath.h"
#include "gpu/kernels/type_cast.h"

uint KRVL_OVERLOADABLE hash(uint x) {
    x += x << 10;
    x ^= x >> 6;
    x += x << 3;
    x ^= x >> 11;
    x += x << 15;
    return x;
}
uint KRVL_OVERLOADABLE hash(uint2 v) { return hash(v.x ^ hash(v.y)); }
uint KRVL_OVERLOADABLE hash(uint3 v) { return hash(v.x ^ hash(v.y) ^ hash(v.z)); }
uint KRVL_OVERLOADABLE hash(uint4 v) { return hash(v.x ^ hash(v.y) ^ hash(v.z) ^ hash(v.w)); }

/// A value in [0, 1) that depends only on the exact bits of v.
float KRVL_OVERLOADABLE random(float v) { return float_construct(hash(float_as_uint(v))); }
float KRVL_OVERLOADABLE random(float2 v) { return float_construct(hash(float2_as_uint2(v))); }
float KRVL_OVERLOADABLE random(float3 v) { return float_construct(hash(float3_as_uint3(v))); }
float KRVL_OVERLOADABLE random(float4 v) { return float_construct(hash(float4_as_uint4(v))); }

#endif
