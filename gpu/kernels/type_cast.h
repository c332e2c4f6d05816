// Bit reinterpretation between floats and unsigned integers.
#ifndef KORVELL_KERNELS_TYPE_CAST_H
#define KORVELL_KERNELS_TYPE_CAST_H

#define ieeeMantissa 0x007FFFFFu
#define ieeeOne 0x3F800000u

float uint_as_float(uint v) { return as_float(v); }
uint float_as_uint(float v) { return as_uint(v); }
uint2 float2_as_uint2(float2 v) { return as_uint2(v); }
uint3 float3_as_uint3(float3 v) { return as_uint3(v); }
uint4 float4_as_uint4(float4 v) { return as_uint4(v); }

/// A float in [0, 1) made from the 23 low bits of m.
float float_construct(uint m) {
    return as_float((m & ieeeMantissa) | ieeeOne) - 1.0f;
}

#endif
