// Print contrast solver: raises or lowers contrast around middle grey with a strength that fades
// towards black and white by the print density. The print LUT kernel
// (framework/shaders/shared/FilmPrint.h) calls it once per LUT node and component.
#ifndef KORVELL_SHADERS_SHARED_PRINT_CONTRAST_H
#define KORVELL_SHADERS_SHARED_PRINT_CONTRAST_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/PrintExposure.h" // krvl_print_pow

typedef struct {
    float contrast;      ///< positive values are stored doubled
    float print_density; ///< the divisor of the fading exponent
} KRVL_PrintContrastSolver;

/// The smallest print density the solver divides by: a density of 0 or less (or not a number)
/// would make the exponent infinite or negative.
#define KRVL_PRINT_MIN_DENSITY 1.0e-3f

KRVL_PrintContrastSolver make_print_contrast_solver(float c, float p) {
    KRVL_PrintContrastSolver solver;
    solver.contrast = c > 0.0f ? 2.0f * c : c;
    solver.print_density = p;
    return solver;
}

float krvl_print_contrast_exponent(KRVL_PrintContrastSolver solver) {
    return 1.0f / fmax(solver.print_density, KRVL_PRINT_MIN_DENSITY);
}

// The value functions for any T, float or float16 lanes, as in PrintExposure.h.
#define KRVL_PRINT_CONTRAST_VALUES(T)                                                               \
    T KRVL_OVERLOADABLE _KRVL_HighContrastValue_(KRVL_PrintContrastSolver solver, T v) {            \
        const float k = solver.contrast;                                                            \
        const T s = v;                                                                              \
        const T t = (v - 0.5f) * (k + 1.0f) + 0.5f;                                                 \
        /* Bases held at 0 or more: a value outside [0, 1] is clamped afterwards instead of */      \
        /* turning into not-a-number. Each value raises only the base of its side. */               \
        const T base = select(fmax(1.0f - s, 0.0f), fmax(s, 0.0f), t < 0.5f);                       \
        const T fade = krvl_print_pow(base, krvl_print_contrast_exponent(solver));                  \
        return s + (t - s) * fade;                                                                  \
    }                                                                                               \
    T KRVL_OVERLOADABLE _KRVL_LowContrastValue_(KRVL_PrintContrastSolver solver, T v) {             \
        const float k = solver.contrast;                                                            \
        const T s = v;                                                                              \
        const float low = k;                                                                        \
        const float high = 1.0f - k;                                                                \
        const float opacity = fabs(k);                                                              \
        T r = krvl_print_pow(fmax(v, 0.0f), krvl_print_contrast_exponent(solver));                  \
        r = (r - low) / (high - low);                                                               \
        return s + (r - s) * opacity;                                                               \
    }                                                                                               \
    /* The contrasted value, clamped to [0, 1]. */                                                  \
    T KRVL_OVERLOADABLE solve_print_contrast_value(KRVL_PrintContrastSolver solver, T v) {          \
        const T result = solver.contrast >= 0.0f ? _KRVL_HighContrastValue_(solver, v)              \
                                                 : _KRVL_LowContrastValue_(solver, v);              \
        return clamp(result, 0.0f, 1.0f);                                                           \
    }
KRVL_PRINT_CONTRAST_VALUES(float)
KRVL_PRINT_CONTRAST_VALUES(float16)
#undef KRVL_PRINT_CONTRAST_VALUES

#endif
