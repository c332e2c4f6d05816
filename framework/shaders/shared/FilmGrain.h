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

/// The grain of each lane's field texel, as film_grain_texel: red at (px, py), green and blue at
/// (gx, gy) and (bx, by) when `rotated`, else at red's cell on heights 1 and 2.
krvl_lanes3 lanes_film_grain_texel(krvl_lanes px, krvl_lanes py, krvl_lanes gx, krvl_lanes gy, krvl_lanes bx,
                                   krvl_lanes by, int rotated, uint colored, float color, krvl_lanes point_lum,
                                   uint seed, uint seed_half) {
    const krvl_int_lanes cell_x = convert_int_lanes(floor(px));
    const krvl_int_lanes cell_y = convert_int_lanes(floor(py));
    const krvl_lanes g2 = lanes_grain_noise(px, py, lanes_grain_cell_hashes(cell_x, cell_y, seed_half), 1u);
    const krvl_lanes_cell corners = lanes_grain_cell_hashes(cell_x, cell_y, seed);
    const krvl_lanes red = mix(lanes_grain_noise(px, py, corners, 0u), g2, point_lum);
    if (!colored) return lanes3(red, red, red);
    if (rotated) {
        const krvl_lanes_cell g_cell =
            lanes_grain_cell_hashes(convert_int_lanes(floor(gx)), convert_int_lanes(floor(gy)), seed);
        const krvl_lanes_cell b_cell =
            lanes_grain_cell_hashes(convert_int_lanes(floor(bx)), convert_int_lanes(floor(by)), seed);
        return lanes3(red, mix(red, lanes_grain_noise(gx, gy, g_cell, 1u), color),
                      mix(red, lanes_grain_noise(bx, by, b_cell, 2u), color));
    }
    return lanes3(red, mix(red, lanes_grain_noise(px, py, corners, 1u), color),
                  mix(red, lanes_grain_noise(px, py, corners, 2u), color));
}

/// The grain field, one texel per canvas pixel: gradient noise (0.5 neutral) whose pattern turns
/// with a hash of the position when clustered, blended from one noise layer in the shadows to
/// another in the highlights of the frame; green and blue drift from red by `color`. Alpha 1.
/// `timer` in [0, 1) makes every frame's field new. Lane-wise (gpu/kernels/lanes.h): the hashes
/// are the one-texel kernel's bit for bit.
__kernel void kernel_film_grain_generator(read_texture2d inTexture, write_texture2d outTexture, uint is_clustered,
                                          float cluster_size, float scale, uint colored, float color, float rotation,
                                          float timer) {
    const Texel2d tex = KRVL_LANES2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    const krvl_lanes4 inColor = lanes_bounded_color(lanes_sampled_color(inTexture, tex.size, tex.gid));
    const krvl_lanes pointLum = lanes3_dot(lanes_rgb(inColor), kIMP_Y_YUV_factor);

    const float width = (float)tex.size.x * scale;
    const float height = (float)tex.size.y * scale;
    // Exact: the clustered pattern hashes the bits of the position.
    const krvl_lanes pos_x = lanes_divide((float)tex.gid.x + krvl_lane_index(), width);
    const float pos_y = (float)tex.gid.y / height;
    const float mult_x = width / cluster_size / scale;
    const float mult_y = height / cluster_size / scale;

    krvl_lanes px, py, gx, gy, bx, by;
    int rotated = 0;
    if (is_clustered) {
        // A clustered offset turns all three channels alike (snoise's x, y and z are equal):
        // green and blue then read red's cell at heights 1 and 2.
        const krvl_lanes angle = lanes_snoise(timer, pos_x, timer, pos_y, timer) * rotation;
        lanes_coord_rot(pos_x, (krvl_lanes)(pos_y), cos(angle), sin(angle), width, height, &px, &py);
    } else {
        const float3 angle = (float3)(1.425f, 3.892f, 5.835f) * rotation * scale;
        lanes_coord_rot(pos_x, (krvl_lanes)(pos_y), (krvl_lanes)(cos(angle.x)), (krvl_lanes)(sin(angle.x)), width,
                        height, &px, &py);
        rotated = colored && (angle.y != angle.x || angle.z != angle.x);
        if (rotated) {
            lanes_coord_rot(pos_x, (krvl_lanes)(pos_y), (krvl_lanes)(cos(angle.y)), (krvl_lanes)(sin(angle.y)), width,
                            height, &gx, &gy);
            lanes_coord_rot(pos_x, (krvl_lanes)(pos_y), (krvl_lanes)(cos(angle.z)), (krvl_lanes)(sin(angle.z)), width,
                            height, &bx, &by);
            gx *= mult_x;
            gy *= mult_y;
            bx *= mult_x;
            by *= mult_y;
        }
    }
    px *= mult_x;
    py *= mult_y;
    if (!rotated) {
        gx = bx = px;
        gy = by = py;
    }
    const krvl_lanes3 grain = lanes_film_grain_texel(px, py, gx, gy, bx, by, rotated, colored, color, pointLum,
                                                     grain_seed(timer), grain_seed(timer / 2.0f));

    // Half-float fields hold no larger value; a bounded field keeps the resampler's sums finite.
    write_lanes(outTexture, lanes_bounded_color(lanes4(lanes3_offset(grain, (krvl_lanes)(0.5f)), (krvl_lanes)(1.0f))),
                tex.gid);
}

/// grain_tonal_overlay over lanes: the same formulas channel by channel, x^0.8 as exp2(0.8 log2 x)
/// (the library's pow is a call per lane on CPU devices; 0^0.8 stays 0).
krvl_lanes3 lanes_grain_tonal_overlay(krvl_lanes3 rgb, krvl_lanes3 grain, float amount, float shadows, float midtones,
                                      float highlights, krvl_lanes highlights_mask) {
    const krvl_lanes luma = lanes3_dot(rgb, kIMP_Y_YUV_factor);
    // The grain's bells are 0.2 wide.
    const krvl_lanes ws = shadows * amount * lanes_split_opacity(luma, 0.0f, 0.2f) * 2.0f;
    const krvl_lanes wm = midtones * amount * lanes_split_opacity(luma, 0.5f, 0.2f);
    const krvl_lanes wh = highlights * amount * (lanes_split_opacity(luma, 1.0f, 0.2f) * highlights_mask) * 2.0f;
    krvl_lanes3 c;
#define KRVL_GRAIN_TONES(ch)                                                                        \
    c.ch = mix(rgb.ch, lanes_blend_overlay(exp2(0.8f * log2(fmax(rgb.ch, 0.0f))), grain.ch), ws);   \
    c.ch = mix(c.ch, lanes_blend_overlay(c.ch, grain.ch), wm);                                      \
    c.ch = mix(c.ch, lanes_blend_overlay(c.ch - 0.2f, grain.ch), wh)
    KRVL_GRAIN_TONES(x);
    KRVL_GRAIN_TONES(y);
    KRVL_GRAIN_TONES(z);
#undef KRVL_GRAIN_TONES
    return c;
}

/// Lays the grain field over the frame: each frame pixel takes the mean of the 3 x 3 field texels
/// around its position in a field shrunk by `scale`. A mask wider and taller than one texel (0
/// under the perforation holes, 1 elsewhere) scales the grain's deviation from 0.5 and weighs the
/// highlight bell. The grained colour is composited at half opacity over the input: alpha is
/// 0.5 + 0.5 a. Lane-wise (gpu/kernels/lanes.h): the lanes share the field's rows, so each of
/// the nine reads is one read of every lane's column.
__kernel void kernel_film_grain_resampler(read_texture2d inTexture, write_texture2d outTexture,
                                          read_texture2d grainTexture, float scale, float amount, float shadows,
                                          float midtones, float highlights, read_texture2d overscan_mask) {
    const Texel2d tex = KRVL_LANES2D(outTexture);
    if (!get_texel_boundary(tex)) return;

    const krvl_lanes4 inColor = lanes_bounded_color(lanes_sampled_color(inTexture, tex.size, tex.gid));

    // A one-pixel frame sits at coordinate 0 instead of dividing by zero. Exact divisions: the
    // field texel a pixel lands on must not move with the lane count.
    const float field_width = (float)texture_width(grainTexture) / scale;
    const float field_height = (float)texture_height(grainTexture) / scale;
    const krvl_lanes u = tex.size.x > 1 ? lanes_divide((float)tex.gid.x + krvl_lane_index(), (float)(tex.size.x - 1))
                                        : (krvl_lanes)(0.0f);
    const krvl_int_lanes cx = convert_int_lanes(u * field_width);
    const int cy = convert_int_sat_rtz(krvl_texel_coord(tex.gid.y, tex.size.y) * field_height);

    krvl_lanes3 sum = lanes3((krvl_lanes)(0.0f), (krvl_lanes)(0.0f), (krvl_lanes)(0.0f));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum = lanes3_add(sum, lanes_rgb(read_lanes_at(grainTexture, cx + dx, cy + dy)));
    krvl_lanes3 grain = lanes3_scale(sum, (krvl_lanes)(1.0f / 9.0f));

    krvl_lanes hmask = 1.0f;
    if (overscan_mask_is_set(overscan_mask)) {
        const krvl_lanes3 m = lanes_rgb(lanes_sampled_color(overscan_mask, tex.size, tex.gid));
        // The mask fades the grain towards neutral 0.5: scaling the value itself would darken
        // mid grey where the mask is 0.
        grain = lanes3_offset(lanes3_mul(lanes3_offset(grain, (krvl_lanes)(-0.5f)), m), (krvl_lanes)(0.5f));
        hmask = lanes3_dot(m, kIMP_Y_YUV_factor);
    }

    const krvl_lanes3 rgb =
        lanes_grain_tonal_overlay(lanes_rgb(inColor), grain, amount, shadows, midtones, highlights, hmask);
    write_lanes(outTexture, lanes_blend_normal(inColor, lanes4(rgb, (krvl_lanes)(0.5f))), tex.gid);
}

#endif
