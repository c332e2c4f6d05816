#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvell {

/// The parameters of one damage patch as the patch kernels read them, one device buffer per
/// patch. The layout is shared with framework/shaders/shared/PatchParams.h: 88 bytes,
/// little-endian, naturally aligned (the kernel's float2 fields align it to 8).
struct alignas(8) patch_params_t {
    /// Patch centre in frame units: 0..1 to the right in x, down the rows in y.
    std::array<float, 2> position{};
    /// Size factors in x and y.
    std::array<float, 2> scale{};
    /// The frame's size over the reference width (set by the fit). The box a kernel examines
    /// follows the patch's own scale instead (framework/shaders/shared/FilmPatch.h).
    float viewport_scale = 0.0f;
    /// Rotation in radians.
    float angle = 0.0f;
    /// Perspective matrix, row by row (make_warp_matrix).
    std::array<float, 9> warp{};
    float opacity = 0.0f;
    /// 0 draws the patch untinted, 1 tinted.
    float chromaticity = 0.0f;
    /// 1 mirrors the patch top to bottom.
    std::uint32_t flip_vertical = 0;
    /// 1 mirrors the patch left to right.
    std::uint32_t flip_horizontal = 0;
    /// 1 darkens (subtracts) instead of brightening.
    std::uint32_t inverse = 0;
    /// Overlay blending; the patch controller always sends 0.
    std::uint32_t overlay = 0;
    /// Reserved, always 0.
    std::uint32_t mask_mode = 0;
};

static_assert(sizeof(patch_params_t) == 88, "patch_params_t is 88 bytes on both sides");
static_assert(offsetof(patch_params_t, position) == 0);
static_assert(offsetof(patch_params_t, scale) == 8);
static_assert(offsetof(patch_params_t, viewport_scale) == 16);
static_assert(offsetof(patch_params_t, angle) == 20);
static_assert(offsetof(patch_params_t, warp) == 24);
static_assert(offsetof(patch_params_t, opacity) == 60);
static_assert(offsetof(patch_params_t, chromaticity) == 64);
static_assert(offsetof(patch_params_t, flip_vertical) == 68);
static_assert(offsetof(patch_params_t, flip_horizontal) == 72);
static_assert(offsetof(patch_params_t, inverse) == 76);
static_assert(offsetof(patch_params_t, overlay) == 80);
static_assert(offsetof(patch_params_t, mask_mode) == 84);

} // namespace korvell
