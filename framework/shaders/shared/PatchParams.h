// The parameters of one damage patch, one device buffer per patch. Host side:
// framework/damage/PatchParams.h, which checks the same layout (88 bytes, `warp` at 24).
#ifndef KORVELL_SHADERS_SHARED_PATCH_PARAMS_H
#define KORVELL_SHADERS_SHARED_PATCH_PARAMS_H

typedef struct {
    /// Patch centre in frame units: 0..1 to the right in x, down the rows in y.
    float2 position;
    /// Size factors in x and y.
    float2 scale;
    /// The frame's size over the reference width (set by the fit). The box the kernels examine
    /// follows the patch's own scale instead (FilmPatch.h).
    float viewport_scale;
    /// Rotation in radians.
    float angle;
    /// Perspective matrix as the host stores it, row by row; read as row + 3 x column.
    float warp[9];
    float opacity;
    /// 0 draws the patch untinted, 1 tinted.
    float chromaticity;
    uint flip_vertical;
    uint flip_horizontal;
    /// 1 darkens (subtracts) instead of brightening.
    uint inverse;
    uint overlay;
    /// Reserved.
    uint mask_mode;
} patch_params_t;

#endif
