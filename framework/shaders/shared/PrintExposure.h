// Print exposure solver: one component value bent for a print exposure of -3 to +3 stops, by
// interpolating between tabulated curves a v^b + c, one per whole stop. The print LUT kernel
// (framework/shaders/shared/FilmPrint.h) calls it once per LUT node and component.
#ifndef KORVELL_SHADERS_SHARED_PRINT_EXPOSURE_H
#define KORVELL_SHADERS_SHARED_PRINT_EXPOSURE_H

#include "gpu/kernels/lib.h"

/// One tone curve: v maps to a v^b + c.
typedef struct {
    float a, b, c;
} KRVL_PrintExposureWeightsType;

/// The numbers the State's print model holds; any value but 100 selects the normal print.
typedef enum { KRVL_ContrastPrintModel = 100, KRVL_NormalPrintModel = 200 } KRVL_PrintExposureModel;

typedef struct {
    float exposure; ///< stops, negative is darker
    bool print_film_emulation;
    KRVL_PrintExposureModel model;
} KRVL_PrintExposureSolver;

/// White loss and black lift of the proof mapping that follows the emulation curves.
__constant float2 KRVL_PrintExposureProofWeights = (float2)(0.11403f, 0.0516f);

#define KRVL_PRINT_EXPOSURE_ROWS 7

// Row i is the curve of i - 3 stops. With print-film emulation:
__constant KRVL_PrintExposureWeightsType KRVL_PrintExposureContrastWeights[KRVL_PRINT_EXPOSURE_ROWS] = {
    {0.6838f, 3.058f, 0.02276f},  {0.8579f, 2.281f, 0.02686f},   {0.9322f, 1.593f, 0.02472f},
    {0.9869f, 1.0f, 0.004725f},   {1.027f, 0.6384f, -0.03297f},  {1.066f, 0.4477f, -0.07084f},
    {1.22f, 0.2479f, -0.2258f}};
__constant KRVL_PrintExposureWeightsType KRVL_PrintExposureNormalWeights[KRVL_PRINT_EXPOSURE_ROWS] = {
    {0.9647f, 2.609f, 0.02078f},  {0.9676f, 2.007f, 0.01665f},   {0.9751f, 1.532f, 0.01114f},
    {1.0f, 1.0f, 0.0f},           {0.9958f, 0.7448f, -0.002207f}, {1.024f, 0.485f, -0.03509f},
    {1.169f, 0.2702f, -0.174f}};
// Full range, without emulation:
__constant KRVL_PrintExposureWeightsType KRVL_PrintExposureContrastFullRangeWeights[KRVL_PRINT_EXPOSURE_ROWS] = {
    {0.6503f, 2.619f, 0.0f}, {0.8853f, 2.148f, 0.0f}, {0.9461f, 1.489f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {0.999f, 0.6845f, 0.0f}, {1.004f, 0.5129f, 0.0f}, {1.012f, 0.3574f, 0.0f}};
__constant KRVL_PrintExposureWeightsType KRVL_PrintExposureNormalFullRangeWeights[KRVL_PRINT_EXPOSURE_ROWS] = {
    {0.9832f, 2.505f, 0.0f}, {0.9814f, 1.934f, 0.0f}, {0.9838f, 1.489f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {0.9939f, 0.7486f, 0.0f}, {0.9923f, 0.5206f, 0.0f}, {1.008f, 0.365f, 0.0f}};

// The value functions are written once for any T, float or a vector of lanes (float16, the
// lanes of gpu/kernels/texture.h), by the macros below; the solver records stay scalar.

/// v^b for the solvers' bases (0 or more) and exponents (above 0): 0 for v <= 0 (and for a NaN).
/// Written with exp2 and log2 because the full pow, with its special cases, made the LUT bake
/// six times slower on CPU devices; the two differ by a few units in the last place.
#define KRVL_PRINT_POW(T)                                                                           \
    T KRVL_OVERLOADABLE krvl_print_pow(T v, float b) { return select((T)(0.0f), exp2(b * log2(v)), v > 0.0f); }
KRVL_PRINT_POW(float)
KRVL_PRINT_POW(float16)
#undef KRVL_PRINT_POW

KRVL_PrintExposureSolver make_print_exposure_solver(float e, bool p, KRVL_PrintExposureModel m) {
    KRVL_PrintExposureSolver solver;
    solver.exposure = e;
    solver.print_film_emulation = p;
    solver.model = m;
    return solver;
}

/// Row `index` of the solver's table; an index outside the table reads its nearest end row.
KRVL_PrintExposureWeightsType get_print_exposure_coeff(KRVL_PrintExposureSolver solver, int index) {
    const int row = clamp(index, 0, KRVL_PRINT_EXPOSURE_ROWS - 1);
    const bool contrast = solver.model == KRVL_ContrastPrintModel;
    if (solver.print_film_emulation)
        return contrast ? KRVL_PrintExposureContrastWeights[row] : KRVL_PrintExposureNormalWeights[row];
    return contrast ? KRVL_PrintExposureContrastFullRangeWeights[row] : KRVL_PrintExposureNormalFullRangeWeights[row];
}

/// The exposed value, not clamped. The curve of the whole stop nearer zero is weighted by one
/// minus the fraction of the exposure, the next stop outwards by the fraction. Exposures beyond
/// the table's +-3 stops keep its outermost curve.
#define KRVL_SOLVE_PRINT_EXPOSURE_VALUE(T)                                                          \
    T KRVL_OVERLOADABLE solve_print_exposure_value(KRVL_PrintExposureSolver solver, T v) {          \
        const float e = solver.exposure;                                                            \
        /* Bounded in float before the conversion, so a huge (or not-a-number) exposure never */    \
        /* addresses a row outside the table. */                                                    \
        const int index = (int)fmin(fmax(trunc(e) + 3.0f, 0.0f), (float)(KRVL_PRINT_EXPOSURE_ROWS - 1)); \
        const int next_index = clamp(e >= 0.0f ? index + 1 : index - 1, 0, KRVL_PRINT_EXPOSURE_ROWS - 1); \
        const float magnitude = fabs(e);                                                            \
        const float ffra = 1.0f - (magnitude - floor(magnitude));                                   \
        const KRVL_PrintExposureWeightsType left = get_print_exposure_coeff(solver, index);         \
        const KRVL_PrintExposureWeightsType right = get_print_exposure_coeff(solver, next_index);   \
        const T y1 = left.a * krvl_print_pow(v, left.b) + left.c;                                   \
        const T y2 = right.a * krvl_print_pow(v, right.b) + right.c;                                \
        T result = y2 + (y1 - y2) * ffra;                                                           \
        if (solver.print_film_emulation)                                                            \
            result = result * (1.0f - KRVL_PrintExposureProofWeights.x) + KRVL_PrintExposureProofWeights.y; \
        return result;                                                                              \
    }
KRVL_SOLVE_PRINT_EXPOSURE_VALUE(float)
KRVL_SOLVE_PRINT_EXPOSURE_VALUE(float16)
#undef KRVL_SOLVE_PRINT_EXPOSURE_VALUE

#endif
