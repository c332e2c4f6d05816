// The gamma curve of a colour space applied to a texture's red, green and blue.
#ifndef KORVELL_KERNELS_GAMMA_KERNELS_H
#define KORVELL_KERNELS_GAMMA_KERNELS_H

#include "gpu/kernels/resample.h"
#include "gpu/kernels/stream_gamma.h"

/// KRVL_Forward encodes, any other direction decodes; the result is mixed with the input by
/// `impact`, alpha passes unchanged.
__kernel void kernel_gamma(read_texture2d source, write_texture2d destination,
                           KRVL_GammaParameters params, KRVL_TransformDirection direction, float impact) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(source, tex.size, tex.gid);
    const float3 curve = direction == KRVL_Forward ? gamma_forward(in.xyz, params) : gamma_inverse(in.xyz, params);
    write_image(destination, (float4)(mix(in.xyz, curve, impact), in.w), tex.gid);
}

#endif
