// The gamma transfer curve of a colour space (KRVL_GammaParameters): a linear toe below a break
// and a power curve above it. Forward encodes linear light, inverse decodes.
#ifndef KORVELL_KERNELS_STREAM_GAMMA_H
#define KORVELL_KERNELS_STREAM_GAMMA_H

#include "gpu/kernels/opencl/cmath.h"

// Powers through exp2 and log2, which cost a fraction of the full pow on CPU devices. Above a
// curve's break the bases are positive, where the two agree to a few units in the last place.

float KRVL_OVERLOADABLE gamma_forward(float x, KRVL_GammaParameters p) {
    if (x < p.lin_side_break) return x * p.lin_side_coeff;
    return p.lin_side_slope * exp2(p.base * log2(x)) - p.lin_side_offset;
}

float KRVL_OVERLOADABLE gamma_inverse(float x, KRVL_GammaParameters p) {
    if (x < p.gamma_side_break) return x * (1.0f / p.lin_side_coeff);
    return exp2(log2((x + p.lin_side_offset) * (1.0f / p.lin_side_slope)) * (1.0f / p.base));
}

// Colours only: every caller keeps the input's alpha.
float3 KRVL_OVERLOADABLE gamma_forward(float3 c, KRVL_GammaParameters p) {
    return (float3)(gamma_forward(c.x, p), gamma_forward(c.y, p), gamma_forward(c.z, p));
}

float3 KRVL_OVERLOADABLE gamma_inverse(float3 c, KRVL_GammaParameters p) {
    return (float3)(gamma_inverse(c.x, p), gamma_inverse(c.y, p), gamma_inverse(c.z, p));
}

#endif
