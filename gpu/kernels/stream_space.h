// Device-side records of a colour space of the stream transform. The host mirror is
// SpaceDescriptor (core/states/SpaceDescriptor.h); kernels take its parts as separate arguments.
#ifndef KORVELL_KERNELS_STREAM_SPACE_H
#define KORVELL_KERNELS_STREAM_SPACE_H

#include "gpu/kernels/stream_gamma.h"
#include "gpu/kernels/stream_log.h"

typedef enum { KRVL_Pass = -1, KRVL_ColorSpace = 0, KRVL_Camera = 30 } KRVL_StreamSpace_Type;

typedef struct {
    KRVL_GammaParameters gamma;
    KRVL_LogParameters log;
} KRVL_StreamSpace_Params;

typedef struct __attribute__((packed)) {
    uint is_identity;
    float16 cs_forward_matrix;
    float16 cs_inverse_matrix;
    KRVL_StreamSpace_Params cs_params;
} KRVL_StreamSpace_TransformFunc;

typedef struct {
    uint is_identity;
    KRVL_LutParameters forward;
    KRVL_LutParameters inverse;
} KRVL_StreamSpace_TransformLut;

typedef struct {
    KRVL_StreamSpace_Type type;
    uint expandable;
    KRVL_StreamSpace_TransformFunc transform_func;
    KRVL_StreamSpace_TransformLut transform_lut;
} KRVL_StreamSpace;

float16 stream_matrix_transform_identity(void) {
    return (float16)(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

/// Both matrices the identity, both curves disabled and zero.
KRVL_StreamSpace_TransformFunc stream_space_transform_func_identity(void) {
    KRVL_StreamSpace_TransformFunc f;
    f.is_identity = 1;
    f.cs_forward_matrix = stream_matrix_transform_identity();
    f.cs_inverse_matrix = stream_matrix_transform_identity();
    f.cs_params.gamma = (KRVL_GammaParameters){0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    f.cs_params.log = (KRVL_LogParameters){0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return f;
}

/// Both LUT parts disabled, one texel of four channels.
KRVL_StreamSpace_TransformLut stream_space_transform_lut_identity(void) {
    KRVL_StreamSpace_TransformLut l;
    l.is_identity = 1;
    l.forward = (KRVL_LutParameters){0, 1, 4};
    l.inverse = (KRVL_LutParameters){0, 1, 4};
    return l;
}

#endif
