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

// The LUT's steps over the lanes of gpu/kernels/lanes.h (each channel of each node through the
// solvers' T-generic forms).

krvl_lanes3 print_exposure_value(krvl_lanes3 rgb, float exposure, bool print_film_emulation,
                                 KRVL_PrintExposureModel model) {
    const KRVL_PrintExposureSolver solver = make_print_exposure_solver(exposure, print_film_emulation, model);
    return lanes3(solve_print_exposure_value(solver, rgb.x), solve_print_exposure_value(solver, rgb.y),
                  solve_print_exposure_value(solver, rgb.z));
}

krvl_lanes3 print_contrast_value(krvl_lanes3 rgb, float contrast, float print_density) {
    const KRVL_PrintContrastSolver solver = make_print_contrast_solver(contrast, print_density);
    return lanes3(solve_print_contrast_value(solver, rgb.x), solve_print_contrast_value(solver, rgb.y),
                  solve_print_contrast_value(solver, rgb.z));
}

/// Colour density as a saturation control: each component moves towards the largest one when
/// the density is negative and away from it when positive, by how far that lies above the luma.
krvl_lanes3 print_color_density(krvl_lanes3 in, float color_density) {
    const krvl_lanes l = lanes3_dot(in, kIMP_Y_YCbCr_factor);
    const krvl_lanes m = lanes3_max(in);
    const krvl_lanes amount = (m - l) * -color_density;
    return lanes3_clamp(lanes3_mix(in, lanes3(m, m, m), amount), 0.0f, 1.0f);
}

/// One work item per LUT node (lane-wise: sixteen nodes along red): the identity node's colour
/// through exposure, contrast and colour density. The identity's alpha is 1, and so is the LUT's.
__kernel void kernel_film_print_lut(read_texture3d identity_lut, write_texture3d print_lut, float effective_exposure,
                                    uint print_film_emulation, float effective_contrast, float print_density,
                                    float color_density, KRVL_PrintExposureModel model) {
    const Texel3d tex = KRVL_LANES3D(print_lut);
    if (!get_texel_boundary(tex)) return;
    const krvl_lanes3 in = lanes_rgb(read_lanes(identity_lut, tex.gid));
    const krvl_lanes3 exposed = print_exposure_value(in, effective_exposure, print_film_emulation != 0, model);
    // blend(in, (exposed, 1), KRVL_Normal, 1): the exposed colour clamped, in the blend's steps.
    krvl_lanes3 rgb = lanes_blend(in, exposed, KRVL_Normal, 1.0f);
    rgb = print_contrast_value(rgb, effective_contrast, print_density);
    rgb = print_color_density(rgb, color_density);
    write_lanes(print_lut, lanes4(rgb, (krvl_lanes)(1.0f)), tex.gid);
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
