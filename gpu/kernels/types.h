// Enumerations and parameter records shared with the host, which passes them as 32-bit integers
// or raw bytes in exactly this layout.
#ifndef KORVELL_KERNELS_TYPES_H
#define KORVELL_KERNELS_TYPES_H

#include "gpu/kernels/opencl/opencl_types.h"

typedef enum { KRVL_ADDRESS_CLAMP = 0, KRVL_ADDRESS_BORDER = 1, KRVL_ADDRESS_WRAP = 2 } KRVL_EdgeMode;

typedef enum {
    KRVL_Normal = 0, KRVL_Luminosity = 1, KRVL_Color = 2, KRVL_Mix = 3, KRVL_Overlay = 4,
    KRVL_Min = 5, KRVL_Max = 6, KRVL_Add = 7, KRVL_Subtract = 8
} KRVL_BlendingMode;

typedef enum {
    KRVL_Bilinear = 0, KRVL_Bicubic = 1, KRVL_Smooth_Bicubic = 2, KRVL_BoxAverage = 3
} KRVL_InterpolationMode;

typedef enum { KRVL_Forward = 0, KRVL_Inverse = 1, KRVL_None = 2 } KRVL_TransformDirection;

typedef enum { KRVL_log_linear = 0, KRVL_pow_linear = 1 } KRVL_TransformType;

/// 28 bytes.
typedef struct {
    uint enabled;
    float base, lin_side_break, lin_side_coeff, lin_side_offset, lin_side_slope, gamma_side_break;
} KRVL_GammaParameters;

/// 44 bytes.
typedef struct {
    uint enabled;
    float base, log_side_slope, log_side_offset, lin_side_slope, lin_side_offset, lin_side_break,
        log_side_break, linear_slope, linear_offset, log2_base;
} KRVL_LogParameters;

/// 12 bytes.
typedef struct { uint enabled, size, channels; } KRVL_LutParameters;

#endif
