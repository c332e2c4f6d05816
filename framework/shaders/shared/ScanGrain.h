// Scan grain: grain computed for every frame pixel in one pass, its timer varied per pixel by a
// hash of the pixel's colour, laid over the picture with the film grain's tonal overlay over the
// whole frame (no gate mask). Host class: ScanGrainKernel (framework/look/ScanGrainKernel.h).
#ifndef KORVELL_SHADERS_SHARED_SCAN_GRAIN_H
#define KORVELL_SHADERS_SHARED_SCAN_GRAIN_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/FilmGrain.h"
#include "framework/shaders/shared/GrainUtils.h"
#include "framework/shaders/shared/KernelUtils.h"

/// `scale` shrinks the grain pattern (pixels per noise cell); `_timer` in [0, 1) is new for
/// every frame. `rotation` is carried for the host's argument layout but does not turn this
/// grain. Alpha is 1.
__kernel void kernel_scan_grain(read_texture2d inTexture, write_texture2d outTexture, float scale, float amount,
                                float shadows, float midtones, float highlights, float cluster_size, uint colored,
                                float color, float rotation, float _timer) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    (void)rotation;

    const float4 inColor = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    const float4 sn = snoise(_timer, inColor);
    const float timer = 0.01f * _timer + 0.99f * dot((float4)(0.25f), sn);

    // A one-pixel frame sits at coordinate 0 instead of dividing by zero.
    const float2 texCoord = get_texel_coords(tex);
    const float width = (float)tex.size.x;
    const float height = (float)tex.size.y;
    const float texel = 1.0f / 256.0f * cluster_size;
    const float2 mult = (float2)(width / scale, height / scale);
    const float3 rotOffset = (float3)(1.425f, 3.892f, 5.835f);

    const float2 R = coord_rot(texCoord, timer + rotOffset.x, width, height) * mult;
    float3 noise = (float3)(pnoise3D((float3)(R, 0.0f), timer, texel));
    if (colored) {
        const float2 G = coord_rot(texCoord, timer + rotOffset.y, width, height) * mult;
        const float2 B = coord_rot(texCoord, timer + rotOffset.z, width, height) * mult;
        noise.y = mix(noise.x, pnoise3D((float3)(G, 1.0f), timer, texel), color);
        noise.z = mix(noise.x, pnoise3D((float3)(B, 2.0f), timer, texel), color);
    }

    const float3 rgb = grain_tonal_overlay(inColor.xyz, noise + 0.5f, amount, shadows, midtones, highlights, 1.0f);
    const float4 result = blend_normal(inColor, (float4)(rgb, 0.5f));
    write_image(outTexture, (float4)(result.xyz, 1.0f), tex.gid);
}

#endif
