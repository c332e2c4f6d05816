// Drawing one damage patch (a dust, hair or scratch picture) onto a frame pixel. Used by the
// patch kernels of framework/shaders/shared/FilmDamage.h; host classes: PatchKernel and
// impl::PatchNxKernel (framework/damage/).
//
// Positions that are not finite numbers (a zero scale, a zero perspective denominator) count as
// outside the patch: nothing is converted to an integer before it is known to be in range.
#ifndef KORVELL_SHADERS_SHARED_FILM_PATCH_H
#define KORVELL_SHADERS_SHARED_FILM_PATCH_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/OverscanMask.h"
#include "framework/shaders/shared/PatchParams.h"

/// The patch's colour at patch position q (its own pixels, counted from the top-left corner of
/// the unscaled patch), scaled by (sx, sy) and turned by `angle` about the patch centre, then
/// warped by the nine values of `warp` (read as row + 3 x column, as the whole-texture warp does)
/// and mirrored. Alpha is the patch's at q. Opaque black outside the patch.
float4 affine_and_warp_2d_transform(read_texture2d patch, int2 size, float2 q, float sx, float sy, float angle,
                                    const float* warp, uint flip_horizontal, uint flip_vertical) {
    const float2 s = convert_float2(size);
    float2 g = q;
    if (flip_horizontal) g.x = s.x - 1.0f - g.x;
    if (flip_vertical) g.y = s.y - 1.0f - g.y;

    const float ix = sx <= 0.0f ? 100000.0f : 1.0f / sx;
    const float iy = sy <= 0.0f ? 100000.0f : 1.0f / sy;
    const float ratio = (s.x * sx) / (s.y * sy);
    float2 uv = g / s - (float2)(0.5f);
    uv.y = uv.y / ratio;
    const float ca = cos(angle), sa = sin(angle);
    uv = (float2)(ix * (ca * uv.x + sa * uv.y), iy * (-sa * uv.x + ca * uv.y));
    uv.y = ratio * uv.y;
    uv += (float2)(0.5f);

    const float wx = uv.x;
    const float wy = 1.0f - uv.y;
    const float den = warp[2] * wx + warp[5] * wy + warp[8];
    const float u = (warp[0] * wx + warp[3] * wy + warp[6]) / den;
    const float v = 1.0f - (warp[1] * wx + warp[4] * wy + warp[7]) / den;
    const float2 p = (float2)(u * s.x, v * s.y);
    // Inside when the truncated position lies in [0, size): p in (-1, size). A NaN fails.
    if (!(p.x > -1.0f && p.x < s.x && p.y > -1.0f && p.y < s.y)) return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 colour = read_image(patch, convert_int2(p));
    // Clamped as floats first: a read clamps to the edge anyway, and g may lie far outside.
    const float alpha = read_image(patch, convert_int2(clamp(g, (float2)(0.0f), s - 1.0f))).w;
    return (float4)(colour.xyz, alpha);
}

/// How far from its centre a patch is drawn, in half diagonals of the scaled, turned patch: a
/// warp typically stretches a patch by half, rarely to several times its size, and a nearly
/// degenerate one would smear it across the frame; such a smear ends here.
#define KRVL_PATCH_REACH 8.0f

/// The half diagonal of the scaled patch as it turns, in frame pixels across and down. The turn
/// works on the y axis divided by the aspect ratio: in its frame the patch is S.x sx wide and
/// S.y sy^2 / sx high, and the turned y is stretched back by sx / sy, so with unequal scales the
/// reach down differs from the reach across. Host side: framework/damage/PatchNxKernel.cpp.
float2 patch_half_diagonal(float2 s, float sx, float sy) {
    // The scales the turn uses: a scale of 0 or below counts as 0.00001.
    const float ex = sx <= 0.0f ? 0.00001f : sx;
    const float ey = sy <= 0.0f ? 0.00001f : sy;
    const float across = 0.5f * hypot(s.x * ex, s.y * ey * ey / ex);
    return (float2)(across, across * ex / ey);
}

/// Frame colour c at texel tex.gid with the patch of `params` drawn over it. Only a box around
/// the patch's centre is examined, the same distance on every side: KRVL_PATCH_REACH half
/// diagonals of the scaled, turned patch (and 2 pixels for a mirrored patch's shifted centre).
/// Everything outside it, and every pixel the patch does not cover, keeps c exactly. Alpha is
/// always c's.
float4 patch_color_one(read_texture2d patch, float4 c, Texel2d tex, read_texture2d mask,
                       __global const patch_params_t* params) {
    const int2 size = (int2)(texture_width(patch), texture_height(patch));
    const float2 s = convert_float2(size);
    const float2 frame = convert_float2(tex.size);
    // Top-left corner of the unscaled patch; S / 2 is an integer division.
    const float2 point = trunc(params->position * frame - convert_float2(size / 2));
    const float2 reach = KRVL_PATCH_REACH * patch_half_diagonal(s, params->scale.x, params->scale.y) + 2.0f;
    const float2 gid = convert_float2(tex.gid);
    const float2 away = fabs(gid - (point + 0.5f * s));
    // Written so that a NaN anywhere fails the test; an infinite reach examines nothing.
    if (!(away.x <= reach.x && away.y <= reach.y && reach.x < INFINITY && reach.y < INFINITY)) return c;

    const patch_params_t p = *params;
    float4 sample = affine_and_warp_2d_transform(patch, size, gid - point, p.scale.x, p.scale.y, p.angle, p.warp,
                                                 p.flip_horizontal, p.flip_vertical);
    if (overscan_mask_is_set(mask)) sample *= sampled_color(mask, tex.size, tex.gid);

    const float o = lum(sample.xyz);
    const float a = p.opacity * (p.inverse ? 0.99f * o * o : 1.0f);
    // Dark parts of the patch turn towards blue; o and a below 0 (a negative mask or opacity)
    // tint nothing rather than give NaN.
    const float on = fmax(o, 0.0f);
    float4 tinted = sample;
    tinted.y *= sqrt(fmax(a * powr(on, 1.8f), 0.0f));
    tinted.x *= sqrt(fmax(a * powr(on, 4.0f), 0.0f));
    sample = mix(sample, tinted, p.chromaticity);

    float3 drawn;
    float weight;
    if (p.overlay) {
        weight = sample.w * p.opacity;
        drawn = p.inverse ? 1.0f - sample.xyz : sample.xyz;
    } else {
        weight = o * p.opacity;
        drawn = p.inverse ? clamp(c.xyz - sample.xyz, 0.0f, 1.0f) : clamp(c.xyz + sample.xyz, 0.0f, 1.0f);
    }
    if (weight != 0.0f) c.xyz = mix(c.xyz, drawn, weight);
    return c;
}

#endif
