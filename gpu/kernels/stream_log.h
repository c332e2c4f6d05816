// The logarithmic transfer curve of a colour space (KRVL_LogParameters): a linear segment below
// a break and an exponential above it. Forward decodes the log encoding to linear, inverse
// encodes. log2_base is log2 of the curve's base; the base itself is not read.
#ifndef KORVELL_KERNELS_STREAM_LOG_H
#define KORVELL_KERNELS_STREAM_LOG_H

#include "gpu/kernels/opencl/cmath.h"

float KRVL_OVERLOADABLE log_forward(float x, KRVL_LogParameters p) {
    if (x < p.log_side_break) return (x - p.linear_offset) * (1.0f / p.linear_slope);
    const float y = exp2((x - p.log_side_offset) * (p.log2_base / p.log_side_slope));
    return (y - p.lin_side_offset) * (1.0f / p.lin_side_slope);
}

float KRVL_OVERLOADABLE log_inverse(float x, KRVL_LogParameters p) {
    if (x < p.lin_side_break) return p.linear_slope * x + p.linear_offset;
    const float y = fmax(FLT_MIN, x * p.lin_side_slope + p.lin_side_offset);
    return log2(y) * (p.log_side_slope / p.log2_base) + p.log_side_offset;
}

// Colours only: every caller keeps the input's alpha.
float3 KRVL_OVERLOADABLE log_forward(float3 c, KRVL_LogParameters p) {
    return (float3)(log_forward(c.x, p), log_forward(c.y, p), log_forward(c.z, p));
}

float3 KRVL_OVERLOADABLE log_inverse(float3 c, KRVL_LogParameters p) {
    return (float3)(log_inverse(c.x, p), log_inverse(c.y, p), log_inverse(c.z, p));
}

#endif
