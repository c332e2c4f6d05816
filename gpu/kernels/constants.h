/*
 * Luma weight sets, a gamma exponent and three CIELAB reference values, kept in constant memory
 * for every kernel that includes this header.
 */
#ifndef KORVELL_KERNELS_CONSTANTS_H
#define KORVELL_KERNELS_CONSTANTS_H

#include "gpu/kernels/types.h"

__constant float3 kIMP_Y_YUV_factor = (float3)(0.2125f, 0.7154f, 0.0721f);
__constant float3 kIMP_Y_YCbCr_factor = (float3)(0.299f, 0.587f, 0.114f);
__constant float3 kIMP_Y_mean_factor = (float3)(0.3333f, 0.3333f, 0.3333f);
__constant float kIMP_RGB2SRGB_Gamma = 2.4f;
__constant float kIMP_Cielab_X = 95.047f;
__constant float kIMP_Cielab_Y = 100.000f;
__constant float kIMP_Cielab_Z = 108.883f;

#endif
