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

/// The grain of one field texel: red, green and blue noise (0 neutral) at lattice position p,
/// red blended from one noise layer in the shadows to another in the highlights by the frame's
/// luma `point_lum`, green and blue drifting from red by `color`. `rotated` tells that green and
/// blue take positions of their own (g_pos, b_pos) instead of p's cell at heights 1 and 2. A pure
/// function of its arguments, so that several texels can run side by side.
float3 film_grain_texel(float2 p, float2 g_pos, float2 b_pos, int rotated, uint colored, float color,
                        float point_lum, uint seed, uint seed_half) {
    const int2 cell = convert_int2(floor(p));
    const float g2 = grain_noise(p, grain_cell_hashes(cell, seed_half), 1u);
    const uint4 corners = grain_cell_hashes(cell, seed);
    float3 grain = (float3)(mix(grain_noise(p, corners, 0u), g2, point_lum));
    if (!colored) return grain;
    if (rotated) {
        grain.y = mix(grain.x, grain_noise(g_pos, grain_cell_hashes(convert_int2(floor(g_pos)), seed), 1u), color);
        grain.z = mix(grain.x, grain_noise(b_pos, grain_cell_hashes(convert_int2(floor(b_pos)), seed), 2u), color);
    } else {
        grain.y = mix(grain.x, grain_noise(p, corners, 1u), color);
        grain.z = mix(grain.x, grain_noise(p, corners, 2u), color);
    }
    return grain;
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

    float3 rotOffset = (float3)(1.425f, 3.892f, 5.835f) * rotation * scale;
    if (is_clustered) rotOffset = snoise(timer, (float4)(pos.x, timer, pos.y, timer)).xyz * rotation;

    const float2 p = coord_rot(pos, rotOffset.x, width, height) * mult;
    // A clustered offset turns all three channels alike (snoise's x, y and z are equal): green
    // and blue then read red's cell at heights 1 and 2.
    const int rotated = colored && (rotOffset.y != rotOffset.x || rotOffset.z != rotOffset.x);
    float2 g_pos = p, b_pos = p;
    if (rotated) {
        g_pos = coord_rot(pos, rotOffset.y, width, height) * mult;
        b_pos = coord_rot(pos, rotOffset.z, width, height) * mult;
    }
    const float3 grain = film_grain_texel(p, g_pos, b_pos, rotated, colored, color, pointLum, grain_seed(timer),
                                          grain_seed(timer / 2.0f));

    // Half-float fields hold no larger value; a bounded field keeps the resampler's sums finite.
    write_image(outTexture, bounded_color((float4)(grain + 0.5f, 1.0f)), tex.gid);
}

/// Lays the grain field over the frame: each frame pixel takes the mean of the 3 x 3 field texels
/// around its position in a field shrunk by `scale`. A mask wider and taller than one texel (0
/// under the perforation holes, 1 elsewhere) scales the grain's deviation from 0.5 and weighs the
/// highlight bell. The grained colour is composited at half opacity over the input: alpha is
/// 0.5 + 0.5 a.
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
        // The mask fades the grain towards neutral 0.5: scaling the value itself would darken
        // mid grey where the mask is 0.
        grain = 0.5f + (grain - 0.5f) * m;
        hmask = dot(m, kIMP_Y_YUV_factor);
    }

    const float3 rgb = grain_tonal_overlay(inColor.xyz, grain, amount, shadows, midtones, highlights, hmask);
    write_image(outTexture, blend_normal(inColor, (float4)(rgb, 0.5f)), tex.gid);
}

#endif
