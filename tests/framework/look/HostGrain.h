#pragma once

// Plain C++ versions of the grain kernels' per-pixel steps (framework/shaders/shared/FilmGrain.h,
// ScanGrain.h) that do not depend on sin's last bits: the tonal overlay, the final composite and
// the film grain resampler as a whole.

#include "tests/gpu/HostBlend.h"
#include "tests/gpu/HostColor.h"
#include "tests/gpu/HostSampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace korvell::test {

inline float blend_overlay(float base, float blend) {
    return clamp01(base <= 0.5f ? 2.0f * base * blend : 1.0f - 2.0f * (1.0f - base) * (1.0f - blend));
}

inline float grain_opacity(float luma, float mu) {
    const float d = (luma - mu) / 0.2f;
    return std::exp(-0.5f * d * d);
}

inline float yuv_luma(const rgb& c) { return 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2]; }

struct grain_weights {
    float amount, shadows, midtones, highlights;
};

/// The grain over a colour by tone (shadows over max(c, 0)^0.8, midtones over c, highlights
/// over c - 0.2), the highlight bell weighed by `highlights_mask`.
inline rgb grain_tonal_overlay(const rgb& in, const rgb& grain, const grain_weights& w, float highlights_mask) {
    const float luma = yuv_luma(in);
    const float os = grain_opacity(luma, 0.0f), om = grain_opacity(luma, 0.5f),
                oh = grain_opacity(luma, 1.0f) * highlights_mask;
    rgb c = in;
    const float ws = w.shadows * w.amount * os * 2.0f, wm = w.midtones * w.amount * om,
                wh = w.highlights * w.amount * oh * 2.0f;
    for (std::size_t k = 0; k < 3; ++k) c[k] += (blend_overlay(std::pow(std::max(c[k], 0.0f), 0.8f), grain[k]) - c[k]) * ws;
    for (std::size_t k = 0; k < 3; ++k) c[k] += (blend_overlay(c[k], grain[k]) - c[k]) * wm;
    for (std::size_t k = 0; k < 3; ++k) c[k] += (blend_overlay(c[k] - 0.2f, grain[k]) - c[k]) * wh;
    return c;
}

/// The input colour at destination texel (x, y): a direct read at the same size, else bilinear.
inline rgba sampled(const HostImage& image, int x, int y, int width, int height) {
    if (image.width == width && image.height == height) return image.at(x, y);
    return bilinear(image, mapped(x, width, image.width), mapped(y, height, image.height));
}

/// One pixel of the film grain resampler over a width x height destination.
inline rgba film_grain_resampled(const HostImage& in, const HostImage& grain_field, const std::optional<HostImage>& mask,
                                 float scale, const grain_weights& w, int x, int y, int width, int height) {
    const rgba color = sampled(in, x, y, width, height);
    const float u = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.0f;
    const float v = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
    const int cx = static_cast<int>(u * (static_cast<float>(grain_field.width) / scale));
    const int cy = static_cast<int>(v * (static_cast<float>(grain_field.height) / scale));
    rgb grain{};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const rgba g = grain_field.at(cx + dx, cy + dy);
            for (std::size_t k = 0; k < 3; ++k) grain[k] += g[k];
        }
    for (float& g : grain) g /= 9.0f;
    float hmask = 1.0f;
    if (mask) {
        const rgba m = sampled(*mask, x, y, width, height);
        for (std::size_t k = 0; k < 3; ++k) grain[k] = 0.5f + (grain[k] - 0.5f) * m[k];
        hmask = yuv_luma({m[0], m[1], m[2]});
    }
    const rgb c = grain_tonal_overlay({color[0], color[1], color[2]}, grain, w, hmask);
    return blend_normal(color, {c[0], c[1], c[2], 0.5f});
}

/// Mean and standard deviation of one channel of RGBA pixels: grain statistics.
inline std::pair<double, double> channel_moments(const std::vector<float>& pixels, std::size_t channel) {
    double sum = 0.0, squares = 0.0;
    const std::size_t count = pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) sum += pixels[i * 4 + channel];
    const double mean = sum / static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i) squares += std::pow(pixels[i * 4 + channel] - mean, 2.0);
    return {mean, std::sqrt(squares / static_cast<double>(count))};
}

} // namespace korvell::test
