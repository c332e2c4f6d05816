// Film print: the print exposure, contrast and colour density baked into a 65^3 LUT once per
// settings ("kernel_film_print_lut", host class impl::FilmPrintKernelProfile), then every pixel
// looked up in it and mixed with the input by an opacity ("kernel_film_print", host class
// FilmPrintKernel; framework/look/).
#ifndef KORVELL_SHADERS_SHARED_FILM_PRINT_H
#define KORVELL_SHADERS_SHARED_FILM_PRINT_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/PrintExposure.h"
#include "framework/shaders/shared/PrintContrast.h"

float3 print_exposure_value(float3 rgb, float exposure, bool print_film_emulation, KRVL_PrintExposureModel model) {
    const KRVL_PrintExposureSolver solver = make_print_exposure_solver(exposure, print_film_emulation, model);
    return (float3)(solve_print_exposure_value(solver, rgb.x), solve_print_exposure_value(solver, rgb.y),
                    solve_print_exposure_value(solver, rgb.z));
}

float3 print_contrast_value(float3 rgb, float contrast, float print_density) {
    const KRVL_PrintContrastSolver solver = make_print_contrast_solver(contrast, print_density);
    return (float3)(solve_print_contrast_value(solver, rgb.x), solve_print_contrast_value(solver, rgb.y),
                    solve_print_contrast_value(solver, rgb.z));
}

/// A negative density pulls the components towards their maximum (lighter, less saturated), a
/// positive one pushes them away from it (denser, more saturated). Alpha is kept.
float4 print_color_density(float4 in, float color_density) {
    const float l = lum(in.xyz);
    const float m = fmax(fmax(in.x, in.y), in.z);
    const float amount = (m - l) * -color_density;
    return (float4)(clamp(mix(in.xyz, (float3)(m), amount), 0.0f, 1.0f), in.w);
}

/// One work item per LUT node: the identity node's colour through exposure, contrast and colour
/// density.
__kernel void kernel_film_print_lut(read_texture3d identity_lut, write_texture3d print_lut, float effective_exposure,
                                    uint print_film_emulation, float effective_contrast, float print_density,
                                    float color_density, KRVL_PrintExposureModel model) {
    const Texel3d tex = KRVL_TEXEL3D(print_lut);
    if (!get_texel_boundary(tex)) return;
    float4 in = read_image(identity_lut, tex.gid);
    const float3 exposed = print_exposure_value(in.xyz, effective_exposure, print_film_emulation != 0, model);
    in = blend(in, (float4)(exposed, 1.0f), KRVL_Normal, (float4)(1.0f));
    in = (float4)(print_contrast_value(in.xyz, effective_contrast, print_density), in.w);
    in = print_color_density(in, color_density);
    write_image(print_lut, in, tex.gid);
}

/// The colour itself is the LUT coordinate (node i at (i + 0.5) / 65), clamped to [0, 1]: the
/// sampler mirrors beyond the edge, which would fold highlights back (1.2 reading as 0.8). An
/// opacity of 0 writes the input unchanged, alpha included; the alpha is always the input's.
/// Lane-wise (gpu/kernels/lanes.h).
__kernel void kernel_film_print(read_texture2d source, write_texture2d destination, read_texture3d DLut,
                                float opacity) {
    const Texel2d tex = KRVL_LANES2D(destination);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes4 in = lanes_sampled_color(source, tex.size, tex.gid);
    krvl_lanes4 result = in;
    if (opacity > 0.0f) {
        const krvl_lanes4 printed =
            read_lanes_linear(DLut, clamp(in.x, 0.0f, 1.0f), clamp(in.y, 0.0f, 1.0f), clamp(in.z, 0.0f, 1.0f));
        result = lanes4(lanes3_mix(lanes_rgb(in), lanes_rgb(printed), opacity), in.w);
    }
    write_lanes(destination, result, tex.gid);
}

#endif
