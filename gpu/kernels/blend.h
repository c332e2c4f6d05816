// Laying one colour over another in the nine KRVL_BlendingMode modes. Used by "kernel_blend"
// and "kernel_overlay_image" (gpu/kernels/blend_kernels.h, gpu/kernels/overlay_kernels.h) and by
// effect kernels. Colours are RGBA floats; luminance uses the Rec. 601 weights of lum().
#ifndef KORVELL_KERNELS_BLEND_H
#define KORVELL_KERNELS_BLEND_H

#include "gpu/kernels/cmath.h"
#include "gpu/kernels/lanes.h"

/// Pulls a colour outside [0, 1] back towards its luminance; the minimum and maximum are taken
/// before either correction. A grey has nothing to pull (its components are its luminance), so
/// it passes unchanged instead of dividing zero by zero: HDR and negative greys stay finite.
float3 clipcolor(float3 c) {
    const float l = lum(c);
    const float n = fmin(fmin(c.x, c.y), c.z);
    const float x = fmax(fmax(c.x, c.y), c.z);
    if (x > n) {
        if (n < 0.0f && l > n) c = l + (c - l) * l / (l - n);
        if (x > 1.0f && x > l) c = l + (c - l) * (1.0f - l) / (x - l);
    }
    return c;
}

/// The colour moved to luminance l, then clipped.
float3 setlum(float3 c, float l) { return clipcolor(c + (l - lum(c))); }

float4 blend_normal(float4 b, float4 c) {
    const float a = c.w + b.w * (1.0f - c.w);
    // a is -1 only with an alpha outside [0, 1]; dividing by the shifted 0 would give NaN.
    const float shifted = a <= 0.0f ? a + 1.0f : a;
    const float d = shifted == 0.0f ? 1.0f : shifted;
    const float3 rgb = (c.xyz * c.w + b.xyz * b.w * (1.0f - c.w)) / d;
    return clamp((float4)(rgb, a), 0.0f, 1.0f);
}

float4 blend_luminosity(float4 b, float4 c) {
    return (float4)(b.xyz * (1.0f - c.w) + setlum(b.xyz, lum(c.xyz)) * c.w, b.w);
}

float4 blend_color(float4 b, float4 c) {
    return (float4)(b.xyz * (1.0f - c.w) + setlum(c.xyz, lum(b.xyz)) * c.w, b.w);
}

float blend_overlay_channel(float b, float c, float ba, float ca) {
    if (2.0f * b < ba) return 2.0f * c * b + c * (1.0f - ba) + b * (1.0f - ca);
    return ca * ba - 2.0f * (ba - b) * (ca - c) + c * (1.0f - ba) + b * (1.0f - ca);
}

float4 blend_overlay(float4 b, float4 c) {
    return (float4)(blend_overlay_channel(b.x, c.x, b.w, c.w), blend_overlay_channel(b.y, c.y, b.w, c.w),
                    blend_overlay_channel(b.z, c.z, b.w, c.w), 1.0f);
}

float4 blend_add(float4 b, float4 c) {
    return (float4)(clamp(mix(b.xyz, clamp(b.xyz + c.xyz, 0.0f, 1.0f), c.w), 0.0f, 1.0f), 1.0f);
}

float4 blend_subtract(float4 b, float4 c) {
    return (float4)(clamp(mix(b.xyz, clamp(b.xyz - c.xyz, 0.0f, 1.0f), c.w), 0.0f, 1.0f), 1.0f);
}

/// `overlay` laid over `base` in `mode` with the mode's opacity opacity.w; the result's colour is
/// then mixed with the base per channel by opacity.rgb (clamped to [0, 1]). An unknown mode gives
/// the overlay colour with the opacity alpha.
float4 KRVL_OVERLOADABLE blend(float4 base, float4 overlay, int mode, float4 opacity) {
    const float3 w = clamp(opacity.xyz, 0.0f, 1.0f);
    const float a = opacity.w;
    const float4 c = (float4)(overlay.xyz, a);
    float4 r;
    switch (mode) {
    case KRVL_Normal: r = blend_normal(base, c); break;
    case KRVL_Luminosity: r = blend_luminosity(base, c); break;
    case KRVL_Color: r = blend_color(base, c); break;
    case KRVL_Mix: r = mix(base, overlay, a); break;
    case KRVL_Overlay: r = blend_overlay(base, c); break;
    case KRVL_Min: r = mix(base, fmin(overlay, base), a); break;
    case KRVL_Max: r = mix(base, fmax(overlay, base), a); break;
    case KRVL_Add: r = blend_add(base, c); break;
    case KRVL_Subtract: r = blend_subtract(base, c); break;
    default: r = c; break;
    }
    return (float4)(base.xyz + (r.xyz - base.xyz) * w, r.w);
}

/// One opacity for the mode and the mix: the overlay's alpha, and the weight of every colour
/// channel (clamped to [0, 1]).
float4 KRVL_OVERLOADABLE blend(float4 base, float4 overlay, int mode, float opacity) {
    return blend(base, overlay, mode, (float4)(opacity));
}

/// The RGB form: both colours taken with alpha 1, the RGB part returned.
float3 KRVL_OVERLOADABLE blend(float3 base, float3 overlay, int mode, float opacity) {
    return blend((float4)(base, 1.0f), (float4)(overlay, 1.0f), mode, (float4)(opacity)).xyz;
}

// The RGB form over lanes (gpu/kernels/lanes.h): the formulas above with both alphas 1.

krvl_lanes3 lanes_clipcolor(krvl_lanes3 c) {
    const krvl_lanes l = lanes3_dot(c, kIMP_Y_YCbCr_factor);
    const krvl_lanes n = lanes3_min(c);
    const krvl_lanes x = lanes3_max(c);
    // l + (c - l) * l / (l - n), grouped as clipcolor groups it.
    const krvl_lanes3 lifted =
        lanes3(l + (c.x - l) * l / (l - n), l + (c.y - l) * l / (l - n), l + (c.z - l) * l / (l - n));
    c = lanes3_select(c, lifted, x > n && n < 0.0f && l > n);
    const krvl_lanes3 lowered = lanes3(l + (c.x - l) * (1.0f - l) / (x - l), l + (c.y - l) * (1.0f - l) / (x - l),
                                       l + (c.z - l) * (1.0f - l) / (x - l));
    return lanes3_select(c, lowered, x > n && x > 1.0f && x > l);
}

krvl_lanes3 lanes_setlum(krvl_lanes3 c, krvl_lanes l) {
    return lanes_clipcolor(lanes3_offset(c, l - lanes3_dot(c, kIMP_Y_YCbCr_factor)));
}

krvl_lanes lanes_blend_overlay_channel(krvl_lanes b, krvl_lanes c, float ca) {
    return 2.0f * b < 1.0f ? 2.0f * c * b + c * (1.0f - 1.0f) + b * (1.0f - ca)
                           : ca * 1.0f - 2.0f * (1.0f - b) * (ca - c) + c * (1.0f - 1.0f) + b * (1.0f - ca);
}

/// blend(float3 base, float3 overlay, mode, opacity) lane by lane.
krvl_lanes3 lanes_blend(krvl_lanes3 base, krvl_lanes3 overlay, int mode, float opacity) {
    const float w = clamp(opacity, 0.0f, 1.0f);
    const float a = opacity;
    krvl_lanes3 r;
    switch (mode) {
    case KRVL_Normal: {
        const float alpha = a + 1.0f * (1.0f - a);
        const float shifted = alpha <= 0.0f ? alpha + 1.0f : alpha;
        const float d = shifted == 0.0f ? 1.0f : shifted;
        const krvl_lanes3 rgb = lanes3_add(lanes3_scale(overlay, a), lanes3_scale(base, 1.0f * (1.0f - a)));
        r = lanes3_clamp(lanes3(rgb.x / d, rgb.y / d, rgb.z / d), 0.0f, 1.0f);
        break;
    }
    case KRVL_Luminosity:
        r = lanes3_add(lanes3_scale(base, 1.0f - a),
                       lanes3_scale(lanes_setlum(base, lanes3_dot(overlay, kIMP_Y_YCbCr_factor)), a));
        break;
    case KRVL_Color:
        r = lanes3_add(lanes3_scale(base, 1.0f - a),
                       lanes3_scale(lanes_setlum(overlay, lanes3_dot(base, kIMP_Y_YCbCr_factor)), a));
        break;
    case KRVL_Mix: r = lanes3_mix(base, overlay, a); break;
    case KRVL_Overlay:
        r = lanes3(lanes_blend_overlay_channel(base.x, overlay.x, a), lanes_blend_overlay_channel(base.y, overlay.y, a),
                   lanes_blend_overlay_channel(base.z, overlay.z, a));
        break;
    case KRVL_Min:
        r = lanes3_mix(base, lanes3(fmin(overlay.x, base.x), fmin(overlay.y, base.y), fmin(overlay.z, base.z)), a);
        break;
    case KRVL_Max:
        r = lanes3_mix(base, lanes3(fmax(overlay.x, base.x), fmax(overlay.y, base.y), fmax(overlay.z, base.z)), a);
        break;
    case KRVL_Add:
        r = lanes3_clamp(lanes3_mix(base, lanes3_clamp(lanes3_add(base, overlay), 0.0f, 1.0f), a), 0.0f, 1.0f);
        break;
    case KRVL_Subtract:
        r = lanes3_clamp(lanes3_mix(base, lanes3_clamp(lanes3_sub(base, overlay), 0.0f, 1.0f), a), 0.0f, 1.0f);
        break;
    default: r = overlay; break;
    }
    return lanes3_add(base, lanes3_scale(lanes3_sub(r, base), w));
}

// The RGBA form over lanes: blend(float4 base, float4 overlay, mode, float4 opacity) with every
// value per lane, the same formulas channel by channel and selects for their branches.

krvl_lanes4 lanes_blend_normal(krvl_lanes4 b, krvl_lanes4 c) {
    const krvl_lanes a = c.w + b.w * (1.0f - c.w);
    const krvl_lanes shifted = a <= 0.0f ? a + 1.0f : a;
    const krvl_lanes d = shifted == 0.0f ? (krvl_lanes)(1.0f) : shifted;
    return (krvl_lanes4){clamp((c.x * c.w + b.x * b.w * (1.0f - c.w)) / d, 0.0f, 1.0f),
                         clamp((c.y * c.w + b.y * b.w * (1.0f - c.w)) / d, 0.0f, 1.0f),
                         clamp((c.z * c.w + b.z * b.w * (1.0f - c.w)) / d, 0.0f, 1.0f), clamp(a, 0.0f, 1.0f)};
}

/// b.rgb (1 - c.w) + shown c.w: the luminosity and colour modes' mix with their set luminance.
krvl_lanes4 lanes_blend_with_luminance(krvl_lanes4 b, krvl_lanes3 shown, krvl_lanes a) {
    return (krvl_lanes4){b.x * (1.0f - a) + shown.x * a, b.y * (1.0f - a) + shown.y * a,
                         b.z * (1.0f - a) + shown.z * a, b.w};
}

krvl_lanes lanes_blend_overlay_alpha_channel(krvl_lanes b, krvl_lanes c, krvl_lanes ba, krvl_lanes ca) {
    return 2.0f * b < ba ? 2.0f * c * b + c * (1.0f - ba) + b * (1.0f - ca)
                         : ca * ba - 2.0f * (ba - b) * (ca - c) + c * (1.0f - ba) + b * (1.0f - ca);
}

/// blend_add's and blend_subtract's mix of one channel towards the clamped sum or difference.
krvl_lanes lanes_blend_towards(krvl_lanes b, krvl_lanes target, krvl_lanes a) {
    return clamp(mix(b, clamp(target, 0.0f, 1.0f), a), 0.0f, 1.0f);
}

krvl_lanes4 lanes_mix4(krvl_lanes4 a, krvl_lanes4 b, krvl_lanes t) {
    return (krvl_lanes4){mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t), mix(a.w, b.w, t)};
}

/// blend(float4 base, float4 overlay, mode, float4 opacity) lane by lane.
krvl_lanes4 lanes_blend_rgba(krvl_lanes4 base, krvl_lanes4 overlay, int mode, krvl_lanes4 opacity) {
    const krvl_lanes a = opacity.w;
    const krvl_lanes4 c = {overlay.x, overlay.y, overlay.z, a};
    const krvl_lanes3 b3 = lanes3(base.x, base.y, base.z), c3 = lanes3(c.x, c.y, c.z);
    krvl_lanes4 r;
    switch (mode) {
    case KRVL_Normal: r = lanes_blend_normal(base, c); break;
    case KRVL_Luminosity:
        r = lanes_blend_with_luminance(base, lanes_setlum(b3, lanes3_dot(c3, kIMP_Y_YCbCr_factor)), a);
        break;
    case KRVL_Color:
        r = lanes_blend_with_luminance(base, lanes_setlum(c3, lanes3_dot(b3, kIMP_Y_YCbCr_factor)), a);
        break;
    case KRVL_Mix: r = lanes_mix4(base, overlay, a); break;
    case KRVL_Overlay:
        r = (krvl_lanes4){lanes_blend_overlay_alpha_channel(base.x, c.x, base.w, a),
                          lanes_blend_overlay_alpha_channel(base.y, c.y, base.w, a),
                          lanes_blend_overlay_alpha_channel(base.z, c.z, base.w, a), (krvl_lanes)(1.0f)};
        break;
    case KRVL_Min:
        r = lanes_mix4(base,
                       (krvl_lanes4){fmin(overlay.x, base.x), fmin(overlay.y, base.y), fmin(overlay.z, base.z),
                                     fmin(overlay.w, base.w)},
                       a);
        break;
    case KRVL_Max:
        r = lanes_mix4(base,
                       (krvl_lanes4){fmax(overlay.x, base.x), fmax(overlay.y, base.y), fmax(overlay.z, base.z),
                                     fmax(overlay.w, base.w)},
                       a);
        break;
    case KRVL_Add:
        r = (krvl_lanes4){lanes_blend_towards(base.x, base.x + c.x, a), lanes_blend_towards(base.y, base.y + c.y, a),
                          lanes_blend_towards(base.z, base.z + c.z, a), (krvl_lanes)(1.0f)};
        break;
    case KRVL_Subtract:
        r = (krvl_lanes4){lanes_blend_towards(base.x, base.x - c.x, a), lanes_blend_towards(base.y, base.y - c.y, a),
                          lanes_blend_towards(base.z, base.z - c.z, a), (krvl_lanes)(1.0f)};
        break;
    default: r = c; break;
    }
    return (krvl_lanes4){base.x + (r.x - base.x) * clamp(opacity.x, 0.0f, 1.0f),
                         base.y + (r.y - base.y) * clamp(opacity.y, 0.0f, 1.0f),
                         base.z + (r.z - base.z) * clamp(opacity.z, 0.0f, 1.0f), r.w};
}

#endif
