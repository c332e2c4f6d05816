// The stream colour-space transform: a colour space's transfer curves and cube LUT applied in one
// direction, mixed with the input by an impact factor. Host side: the stream transform of the
// film-look chain binds it; the LUT comes from stream_lut_cache (gpu/luts/stream_lut_cache.h).
#ifndef KORVELL_KERNELS_STREAM_KERNELS_H
#define KORVELL_KERNELS_STREAM_KERNELS_H

#include "gpu/kernels/clut_kernels.h"
#include "gpu/kernels/resample.h"
#include "gpu/kernels/stream_space.h"

/// The range of encoded values a forward LUT covers: [-0.01, 1.009] maps onto [0, 1].
#define KRVL_STREAM_LUT_LOW -0.01f
#define KRVL_STREAM_LUT_HIGH 1.009f

/// Forward applies the log curve, then the gamma curve; any other direction the gamma inverse,
/// then the log inverse. The matrices are carried for the colour space but not applied. The
/// input's alpha passes unchanged and unclamped.
__kernel void kernel_stream_transform_ext(read_texture2d source, write_texture2d destination,
                                          read_texture3d transform_lut, KRVL_GammaParameters gamma_params,
                                          KRVL_LogParameters log_params, float16 cs_forward_matrix,
                                          float16 cs_inverse_matrix, KRVL_TransformDirection direction,
                                          uint transform_lut_enabled, uint transform_function_enabled, float impact) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    (void)cs_forward_matrix;
    (void)cs_inverse_matrix;
    const float4 in = sampled_color(source, tex.size, tex.gid);
    float4 color = in;
    if (transform_function_enabled) {
        if (direction == KRVL_Forward) {
            if (log_params.enabled) color.xyz = log_forward(color.xyz, log_params);
            if (gamma_params.enabled) color.xyz = gamma_forward(color.xyz, gamma_params);
        } else {
            if (gamma_params.enabled) color.xyz = gamma_inverse(color.xyz, gamma_params);
            if (log_params.enabled) color.xyz = log_inverse(color.xyz, log_params);
        }
    }
    if (transform_lut_enabled) {
        if (direction == KRVL_Forward)
            color = (color - KRVL_STREAM_LUT_LOW) / (KRVL_STREAM_LUT_HIGH - KRVL_STREAM_LUT_LOW);
        color = (float4)(clut_3d_lookup(transform_lut, color.xyz), color.w);
    }
    const float4 clamped = clamp(in, 0.0f, 1.0f);
    color = clamped + (color - clamped) * impact;
    write_image(destination, (float4)(color.xyz, in.w), tex.gid);
}

#endif
