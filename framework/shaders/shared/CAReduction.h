// Chromatic-aberration reduction kernels. Host classes: CAReductionKernel
// (framework/look/CAReductionKernel.h) runs kernel_ca_reduction_overlay and kernel_ca_reduction;
// SaturationAverage (gpu/filters/SaturationAverage.h) runs kernel_saturation_average.
#ifndef KORVELL_SHADERS_SHARED_CA_REDUCTION_H
#define KORVELL_SHADERS_SHARED_CA_REDUCTION_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/ColorUtils.h"

/// How much of a pixel's colour is fringe: the strongest channel of the fringe path, scaled by
/// the reduction amount and faded out towards the end of the hue circle (hue in turns).
float ca_reduction_impact(float4 sourceColor, float4 ca_pathColor, float ca_reduction) {
    const float h = IMPrgb2hsv(sourceColor.xyz).x;
    return max_component(ca_pathColor.xyz) *
           clamp(2.0f * ca_reduction * clamp(1.0f - 0.7f * h * h * h, 0.0f, 1.0f), 0.0f, 1.0f);
}

/// The de-fringed colour: hues below a quarter turn are pulled to hue 0 (red), all others to the
/// grey of their luma. Alpha is the source's.
float4 ca_reduction_color(float4 sourceColor, bool mask_only) {
    const float4 c = mask_only ? (float4)(0.0f, 0.0f, 0.0f, 1.0f) : sourceColor;
    float3 hsv = IMPrgb2hsv(c.xyz);
    const float lx = clamp(4.0f * hsv.x, 0.0f, 1.0f);
    hsv.x = 0.0f;
    const float3 rgb = mix(IMPhsv2rgb(hsv), (float3)(dot(c.xyz, kIMP_Y_YCbCr_factor)), lx);
    return (float4)(rgb, sourceColor.w);
}

/// The fringe path on the working copy: large where a coloured edge (ca_path, the edge map)
/// lies next to a bright area (ca_highlights, the blurred working copy, luma above 0.5), growing
/// with the pixel's distance from its de-fringed colour.
__kernel void kernel_ca_reduction_overlay(read_texture2d source, write_texture2d destination, read_texture2d ca_path,
                                          read_texture2d ca_highlights, float ca_reduction, float ca_details) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 src = sampled_color(source, tex.size, tex.gid);
    float4 path = sampled_color(ca_path, tex.size, tex.gid);
    const float4 hl = sampled_color(ca_highlights, tex.size, tex.gid);
    const float luminance = lum(hl.xyz);
    const float luminance_path = path.x + path.y + path.z;
    const float threshold = smoothstep(0.5f, 1.0f, luminance);
    const float threshold_invert = threshold * (1.0f - (threshold - smoothstep(0.0f, 0.2f, 1.0f - luminance)));
    const float v = smoothstep(0.2f, 1.0f, luminance_path) * threshold_invert;
    path = (float4)(v, v, v, path.w);
    float4 c = ca_reduction_color(src, false);
    const float m = ca_reduction_impact(src, path, ca_reduction);
    c = mix(src, c, m);
    const float3 rgb = smoothstep(0.0f, 1.0f, (src.xyz - c.xyz) * ca_details * 8.0f);
    write_image(destination, (float4)(rgb, src.w), tex.gid);
}

/// The frame with its Lab a* and b* replaced by the averaged chroma (average_text) in proportion
/// to the fringe path; the working textures are sampled up to the frame's size.
__kernel void kernel_ca_reduction(read_texture2d source, write_texture2d destination, read_texture2d ca_path,
                                  read_texture2d average_text) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 path = sampled_color(ca_path, tex.size, tex.gid);
    const float4 src = sampled_color(source, tex.size, tex.gid);
    const float4 avg = sampled_color(average_text, tex.size, tex.gid);
    const float m = smoothstep(0.5f, 1.0f, dot(path.xyz, (float3)(1.1f, 0.8f, 1.1f)));
    float3 lab = IMPrgb2lab(src.xyz);
    // Off the fringe path (most of a frame) the mix keeps the source's chroma exactly, so the
    // average's conversion, a third of the pass's cost, is skipped there.
    if (m > 0.0f) {
        const float3 lab_average = IMPrgb2lab(avg.xyz);
        lab.y = mix(lab.y, lab_average.y, m);
        lab.z = mix(lab.z, lab_average.z, m);
    }
    write_image(destination, (float4)(IMPlab2rgb(lab), src.w), tex.gid);
}

/// The centre's colour with its Lab a* and b* replaced by their mean over the 2 size + 1 texels
/// at g + j step (clamped reads); L* and alpha are the centre's.
__kernel void kernel_saturation_average(read_texture2d source, write_texture2d destination, int size,
                                        int2 step) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const int2 g = morph_source_texel((int2)(texture_width(source), texture_height(source)), tex.size, tex.gid);
    float2 ab = (float2)(0.0f);
    for (int j = -size; j <= size; ++j) ab += IMPrgb2lab(read_image(source, g + j * step).xyz).yz;
    ab /= (float)(2 * size + 1);
    const float4 centre = read_image(source, g);
    const float3 lab = (float3)(IMPrgb2lab(centre.xyz).x, ab);
    write_image(destination, (float4)(IMPlab2rgb(lab), centre.w), tex.gid);
}

/// The source's L* with the a* and b* of `average`, and the source's alpha.
__kernel void kernel_saturation_mix(read_texture2d source, write_texture2d destination, read_texture2d average) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const float4 src = sampled_color(source, tex.size, tex.gid);
    const float4 avg = sampled_color(average, tex.size, tex.gid);
    const float3 lab = (float3)(IMPrgb2lab(src.xyz).x, IMPrgb2lab(avg.xyz).yz);
    write_image(destination, (float4)(IMPlab2rgb(lab), src.w), tex.gid);
}

#endif
