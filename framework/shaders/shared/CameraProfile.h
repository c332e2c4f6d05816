// Camera profile: footage through the 3D LUT of its camera profile. Host class:
// CameraProfileKernel (framework/look/CameraProfile.h).
#ifndef KORVELL_SHADERS_SHARED_CAMERA_PROFILE_H
#define KORVELL_SHADERS_SHARED_CAMERA_PROFILE_H

#include "gpu/kernels/lib.h"

/// Trilinear read of a profile LUT at the colour itself as normalised coordinates: entry i of n
/// is centred at (i + 0.5) / n. The colour is clamped to [0, 1] first, since the sampler mirrors
/// beyond (1.1 would read like 0.9).
float3 profile_lut_read(read_texture3d lut, float3 rgb) { return read_image(lut, clamp(rgb, 0.0f, 1.0f)).xyz; }

__kernel void kernel_korvell_camera_profile(read_texture2d inTexture, write_texture2d outTexture,
                                            read_texture3d camera_lut) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    const float4 in = sampled_color(inTexture, tex.size, tex.gid);
    write_image(outTexture, (float4)(profile_lut_read(camera_lut, in.xyz), in.w), tex.gid);
}

#endif
