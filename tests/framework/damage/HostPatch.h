#pragma once

// A plain C++ model of the patch drawing (framework/shaders/shared/FilmPatch.h) in the same
// single-precision steps, for the kernel tests and the CPU reference of the benchmarks.

#include "framework/damage/PatchParams.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvell::test {

/// The patch at its own pixel q after scale, turn, warp and flips, as the kernel computes it in
/// single precision; nothing when the position lies within a rounding error of a pixel edge,
/// unless `decide` asks for the host's own rounding there.
inline std::optional<rgba> host_transform(const HostImage& patch, float qx, float qy, const patch_params_t& p,
                                          bool decide = false) {
    const float sx = static_cast<float>(patch.width), sy = static_cast<float>(patch.height);
    float gx = qx, gy = qy;
    if (p.flip_horizontal) gx = sx - 1.0f - gx;
    if (p.flip_vertical) gy = sy - 1.0f - gy;
    const float alpha = patch.at(static_cast<int>(std::clamp(gx, 0.0f, sx - 1.0f)),
                                 static_cast<int>(std::clamp(gy, 0.0f, sy - 1.0f)))[3];
    const float ix = p.scale[0] <= 0.0f ? 100000.0f : 1.0f / p.scale[0];
    const float iy = p.scale[1] <= 0.0f ? 100000.0f : 1.0f / p.scale[1];
    const float ratio = (sx * p.scale[0]) / (sy * p.scale[1]);
    float u0 = gx / sx - 0.5f, v0 = gy / sy - 0.5f;
    v0 = v0 / ratio;
    const float ca = std::cos(p.angle), sa = std::sin(p.angle);
    float u1 = ix * (ca * u0 + sa * v0), v1 = iy * (-sa * u0 + ca * v0);
    v1 = ratio * v1;
    u1 += 0.5f;
    v1 += 0.5f;
    const auto& w = p.warp;
    const float wx = u1, wy = 1.0f - v1;
    const float den = w[2] * wx + w[5] * wy + w[8];
    const float u = (w[0] * wx + w[3] * wy + w[6]) / den;
    const float v = 1.0f - (w[1] * wx + w[4] * wy + w[7]) / den;
    const float px = u * sx, py = v * sy;
    const auto near_edge = [](float c) { return std::fabs(c - std::round(c)) < 2e-3f; };
    if (!decide && std::isfinite(px) && std::isfinite(py) && (near_edge(px) || near_edge(py))) return std::nullopt;
    if (!(px > -1.0f && px < sx && py > -1.0f && py < sy)) return rgba{0.0f, 0.0f, 0.0f, 1.0f};
    rgba colour = patch.at(static_cast<int>(px), static_cast<int>(py));
    colour[3] = alpha;
    return colour;
}

/// The pixels a patch may change: the kernel's box around the patch, or every pixel (then the
/// patch is drawn wherever its transform reaches).
enum class examined { kernel_box, every_pixel };

/// The half diagonal of the scaled patch as it turns, in frame pixels across and down.
inline std::array<float, 2> patch_half_diagonal(float width, float height, const patch_params_t& p) {
    const float ex = p.scale[0] <= 0.0f ? 0.00001f : p.scale[0];
    const float ey = p.scale[1] <= 0.0f ? 0.00001f : p.scale[1];
    const float across = 0.5f * std::hypot(width * ex, height * ey * ey / ex);
    return {across, across * ex / ey};
}

/// Whether (x, y) lies in the box the kernel examines: 8 half diagonals of the scaled, turned
/// patch and 2 pixels from the patch's centre, on every side.
inline bool in_kernel_box(int patch_width, int patch_height, int x, int y, int width, int height,
                          const patch_params_t& p) {
    const float sx = static_cast<float>(patch_width), sy = static_cast<float>(patch_height);
    const auto half = patch_half_diagonal(sx, sy, p);
    const float reach_x = 8.0f * half[0] + 2.0f, reach_y = 8.0f * half[1] + 2.0f;
    const float px = std::trunc(p.position[0] * static_cast<float>(width) - static_cast<float>(patch_width / 2));
    const float py = std::trunc(p.position[1] * static_cast<float>(height) - static_cast<float>(patch_height / 2));
    const float ax = std::fabs(static_cast<float>(x) - (px + 0.5f * sx));
    const float ay = std::fabs(static_cast<float>(y) - (py + 0.5f * sy));
    return ax <= reach_x && ay <= reach_y && std::isfinite(reach_x) && std::isfinite(reach_y);
}

/// The frame colour c at (x, y) of a width x height frame with one patch drawn over it; nothing
/// where the device may round differently, unless `decide` is set.
inline std::optional<rgba> host_patch(const HostImage& patch, rgba c, int x, int y, int width, int height,
                                      const HostImage* mask, const patch_params_t& p, bool decide = false,
                                      examined pixels = examined::kernel_box) {
    if (pixels == examined::kernel_box && !in_kernel_box(patch.width, patch.height, x, y, width, height, p)) return c;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float gx = static_cast<float>(x), gy = static_cast<float>(y);
    const float px = std::trunc(p.position[0] * fw - static_cast<float>(patch.width / 2));
    const float py = std::trunc(p.position[1] * fh - static_cast<float>(patch.height / 2));
    auto sampled = host_transform(patch, gx - px, gy - py, p, decide);
    if (!sampled) return std::nullopt;
    rgba sample = *sampled;
    if (mask && mask->width > 1 && mask->height > 1) {
        const rgba m = mask->width == width && mask->height == height
                           ? mask->at(x, y)
                           : test::bilinear(*mask, test::mapped(x, width, mask->width), test::mapped(y, height, mask->height));
        for (int k = 0; k < 4; ++k) sample[k] *= m[k];
    }
    const float o = 0.299f * sample[0] + 0.587f * sample[1] + 0.114f * sample[2];
    const float a = p.opacity * (p.inverse ? 0.99f * o * o : 1.0f);
    const float on = std::max(o, 0.0f);
    rgba tinted = sample;
    tinted[1] *= std::sqrt(std::max(a * std::pow(on, 1.8f), 0.0f));
    tinted[0] *= std::sqrt(std::max(a * std::pow(on, 4.0f), 0.0f));
    sample = test::mix(sample, tinted, p.chromaticity);
    const float weight = o * p.opacity;
    for (int k = 0; k < 3; ++k) {
        const float drawn = p.inverse ? std::clamp(c[k] - sample[k], 0.0f, 1.0f) : std::clamp(c[k] + sample[k], 0.0f, 1.0f);
        if (weight != 0.0f) c[k] = c[k] + (drawn - c[k]) * weight;
    }
    return c;
}

} // namespace korvell::test
