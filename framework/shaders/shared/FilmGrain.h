// Film grain: a procedural grain field generated at the canvas (virtual scan) resolution, then
// resampled onto the frame and laid over it by an overlay blend weighted in shadows, midtones and
// highlights, inside the film gate. Host classes: FilmGrainGenerator and FilmGrainKernel
// (framework/look/FilmGrainGenerator.h, framework/look/FilmGrainKernel.h).
#ifndef KORVELL_SHADERS_SHARED_FILM_GRAIN_H
#define KORVELL_SHADERS_SHARED_FILM_GRAIN_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/GrainUtils.h"
#include "framework/shaders/shared/KernelUtils.h"
#include "framework/shaders/shared/OverscanMask.h"

/// The overlay of grain (0.5 neutral) on a colour, by tone: shadows over rgb^0.8, midtones over
/// rgb, highlights over rgb - 0.2, each weighted by a bell around black, grey and white (the
/// highlight bell also by `highlights_mask`). The weights are not clamped. Shared by the film and
/// the scan grain.
float3 grain_tonal_overlay(float3 rgb, float3 grain, float amount, float shadows, float midtones, float highlights,
                           float highlights_mask) {
    const float luma = dot(rgb, kIMP_Y_YUV_factor);
    const float os = get_grain_opacity(luma, 0.0f);
    const float om = get_grain_opacity(luma, 0.5f);
    const float oh = get_grain_opacity(luma, 1.0f) * highlights_mask;
    // The power of a negative component would be NaN.
    float3 c = mix(rgb, blendOverlay(pow(fmax(rgb, 0.0f), 0.8f), grain), shadows * amount * os * 2.0f);
    c = mix(c, blendOverlay(c, grain), midtones * amount * om);
    return mix(c, blendOverlay(c - 0.2f, grain), highlights * amount * oh * 2.0f);
}

/// pnoise3D at (p, 0), (p, 1) and (p, 2) with one timer. The three share the cell's corner
/// hashes, and a layer's upper gradients are the next layer's lower ones where their lattice
/// heights are the same number: 20 to 28 rnm instead of 36.
float3 pnoise3D_layers012(float2 p, float timer, float permTexUnit) {
    const float half_unit = 0.5f * permTexUnit;
    const float2 pi = permTexUnit * floor(p) + half_unit;
    const float3 pf = (float3)(fracf(p), 0.0f);
    const float4 hashes = pnoise3D_cell_hashes(pi, timer, permTexUnit);
    const float z0 = permTexUnit * 0.0f + half_unit;
    const float z1 = permTexUnit * 1.0f + half_unit;
    const float z2 = permTexUnit * 2.0f + half_unit;
    const KRVL_CellGradients lower0 = pnoise3D_gradients(hashes, z0, timer);
    const KRVL_CellGradients upper0 = pnoise3D_gradients(hashes, z0 + permTexUnit, timer);
    const KRVL_CellGradients lower1 = z1 == z0 + permTexUnit ? upper0 : pnoise3D_gradients(hashes, z1, timer);
    const KRVL_CellGradients upper1 = pnoise3D_gradients(hashes, z1 + permTexUnit, timer);
    const KRVL_CellGradients lower2 = z2 == z1 + permTexUnit ? upper1 : pnoise3D_gradients(hashes, z2, timer);
    const KRVL_CellGradients upper2 = pnoise3D_gradients(hashes, z2 + permTexUnit, timer);
    return (float3)(pnoise3D_blend(pf, lower0, upper0), pnoise3D_blend(pf, lower1, upper1),
                    pnoise3D_blend(pf, lower2, upper2));
}

/// The grain field, one texel per canvas pixel: gradient noise (0.5 neutral) whose pattern turns
/// with a hash of the position when clustered, blended from one noise layer in the shadows to
/// another in the highlights of the frame; green and blue drift from red by `color`. Alpha 1.
/// `timer` in [0, 1) makes every frame's field new.
__kernel void kernel_film_grain_generator(read_texture2d inTexture, write_texture2d outTexture, uint is_clustered,
                                          float cluster_size, float scale, uint colored, float color, float rotation,
                                          float timer) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    const float4 inColor = bounded_color(sampled_color(inTexture, tex.size, tex.gid));
    const float pointLum = dot(inColor.xyz, kIMP_Y_YUV_factor);

    const float width = (float)tex.size.x * scale;
    const float height = (float)tex.size.y * scale;
    const float2 pos = convert_float2(tex.gid) / (float2)(width, height);
    const float2 mult = (float2)(width / cluster_size / scale, height / cluster_size / scale);
    const float texel = 1.0f / 256.0f / cluster_size;

    float3 rotOffset = (float3)(1.425f, 3.892f, 5.835f) * rotation * scale;
    if (is_clustered) rotOffset = snoise(timer, (float4)(pos.x, timer, pos.y, timer)).xyz * rotation;

    const float2 p = coord_rot(pos, rotOffset.x, width, height) * mult;
    const float g2 = pnoise3D((float3)(p, 1.0f), timer / 2.0f, texel);
    float3 grain;
    // A clustered offset turns all three channels alike (snoise's x, y and z are equal), so red,
    // green and blue read one noise cell at heights 0, 1 and 2.
    if (colored && rotOffset.y == rotOffset.x && rotOffset.z == rotOffset.x) {
        const float3 noise = pnoise3D_layers012(p, timer, texel);
        grain.x = mix(noise.x, g2, pointLum);
        grain.y = mix(grain.x, noise.y, color);
        grain.z = mix(grain.x, noise.z, color);
    } else {
        grain = (float3)(mix(pnoise3D((float3)(p, 0.0f), timer, texel), g2, pointLum));
        if (colored) {
            const float2 G = coord_rot(pos, rotOffset.y, width, height) * mult;
            const float2 B = coord_rot(pos, rotOffset.z, width, height) * mult;
            grain.y = mix(grain.x, pnoise3D((float3)(G, 1.0f), timer, texel), color);
            grain.z = mix(grain.x, pnoise3D((float3)(B, 2.0f), timer, texel), color);
        }
    }

    // Half-float fields hold no larger value; a bounded field keeps the resampler's sums finite.
    write_image(outTexture, bounded_color((float4)(grain + 0.5f, 1.0f)), tex.gid);
}

/// Lays the grain field over the frame: each frame pixel takes the mean of the 3 x 3 field texels
/// around its position in a field shrunk by `scale`. A mask wider and taller than one texel
/// (0 in the perforation holes) weighs the grain and the highlight bell. The grained colour is
/// composited at half opacity over the input: alpha is 0.5 + 0.5 a.
__kernel void kernel_film_grain_resampler(read_texture2d inTexture, write_texture2d outTexture,
                                          read_texture2d grainTexture, float scale, float amount, float shadows,
                                          float midtones, float highlights, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    const float4 inColor = bounded_color(sampled_color(inTexture, tex.size, tex.gid));

    // A one-pixel frame sits at coordinate 0 instead of dividing by zero.
    const float2 inputCoord = get_texel_coords(tex);
    const float2 size = (float2)((float)texture_width(grainTexture) / scale, (float)texture_height(grainTexture) / scale);
    const int2 c = convert_int2_sat_rtz(inputCoord * size);

    float3 sum = (float3)(0.0f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += read_image(grainTexture, c + (int2)(dx, dy)).xyz;
    float3 grain = sum / 9.0f;

    float hmask = 1.0f;
    if (overscan_mask_is_set(overscan_mask)) {
        const float3 m = sampled_color(overscan_mask, tex.size, tex.gid).xyz;
        grain *= m;
        hmask = dot(m, kIMP_Y_YUV_factor);
    }

    const float3 rgb = grain_tonal_overlay(inColor.xyz, grain, amount, shadows, midtones, highlights, hmask);
    write_image(outTexture, blend_normal(inColor, (float4)(rgb, 0.5f)), tex.gid);
}

#endif
