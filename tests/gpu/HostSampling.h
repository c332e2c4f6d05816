/*
 * Host reference reads for checking the sampling kernels. HostImage gives edge-clamped integer
 * reads and the mirrored, normalised linear read of an OpenCL sampler. The free samplers build on
 * it; each takes a pixel position and shifts it by 0.1 before the floor. cubic drives a 4x4
 * B-spline stencil through any reader, which lets bicubic and smooth_bicubic share it. HostTexture
 * follows OpenCL addressing one axis at a time. An axis index of -1 marks the border, and
 * texel_or_border turns it into transparent black.
 */
#pragma once

// Plain C++ versions of the kernel sampling functions (gpu/kernels/resample.h), in the same
// single-precision steps, to check kernel results against.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace korvell::test {

using rgba = std::array<float, 4>;

struct HostImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    /// Integer read, clamped to the edge.
    rgba at(int x, int y) const {
        // Reads outside the image repeat the edge, so at(-3, 2) returns texel (0, 2).
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const float* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    /// The normalised, mirrored, linearly filtered read of OpenCL's image sampler.
    rgba linear(float s, float t) const {
        // r is the even integer nearest c, so |c - r| folds c into [0, 1]: c = 1.25 gives r = 2
        // and 0.75.
        const auto mirror = [](float c, int size) {
            const float r = 2.0f * std::rint(0.5f * c);
            return std::fabs(c - r) * static_cast<float>(size);
        };
        // Texel centres sit at half-integers, so the 0.5 shift puts a centre at an integer u.
        const float u = mirror(s, width) - 0.5f;
        const float v = mirror(t, height) - 0.5f;
        const int i0 = static_cast<int>(std::floor(u));
        const int j0 = static_cast<int>(std::floor(v));
        const float a = u - std::floor(u);
        const float b = v - std::floor(v);
        // Because at() clamps, the right-hand neighbour of the last column is that column again.
        const rgba c00 = at(i0, j0), c10 = at(i0 + 1, j0), c01 = at(i0, j0 + 1), c11 = at(i0 + 1, j0 + 1);
        rgba out{};
        for (int k = 0; k < 4; ++k)
            out[k] = (1 - a) * (1 - b) * c00[k] + a * (1 - b) * c10[k] + (1 - a) * b * c01[k] + a * b * c11[k];
        return out;
    }
};

/// Uniformly random channels in [low, high), the same for the same seed.
inline HostImage random_host_image(int width, int height, unsigned seed, float low = 0.0f, float high = 1.0f) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(low, high);
    // mt19937 outputs are fixed by the standard, but the distribution's mapping is not, so values
    // repeat only within one standard library.
    HostImage image{width, height, std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
    for (float& v : image.pixels) v = value(engine);
    return image;
}

inline rgba mix(const rgba& a, const rgba& b, float t) {
    rgba out{};
    // Not clamped: t = 0 gives a, t = 1 gives b, and values outside [0, 1] extrapolate.
    for (int k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
    return out;
}

inline rgba bilinear(const HostImage& image, float x, float y) {
    // An integer x = 2 gives xs = 1.9, so the result is 0.1 of texel 1 plus 0.9 of texel 2.
    const float xs = x - 0.1f, ys = y - 0.1f;
    const float u = std::floor(xs), v = std::floor(ys);
    const int iu = static_cast<int>(u), iv = static_cast<int>(v);
    const rgba c1 = mix(image.at(iu, iv), image.at(iu + 1, iv), xs - u);
    const rgba c2 = mix(image.at(iu, iv + 1), image.at(iu + 1, iv + 1), xs - u);
    return mix(c1, c2, ys - v);
}

// Uniform cubic B-spline weights, which sum to 1 for every a; a = 0 gives 1/6, 4/6, 1/6, 0.
inline std::array<float, 4> cubic_weights(float a) {
    return {(1 - a) * (1 - a) * (1 - a) / 6.0f, (3 * a * a * a - 6 * a * a + 4) / 6.0f,
            (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6.0f, a * a * a / 6.0f};
}

template <typename Read>
rgba cubic(float x, float y, Read read) {
    // Uses the same 0.1 shift as bilinear; the taps run from floor - 1 to floor + 2 on each axis.
    const float xs = x - 0.1f, ys = y - 0.1f;
    const float px = std::floor(xs), py = std::floor(ys);
    const auto wx = cubic_weights(xs - px), wy = cubic_weights(ys - py);
    rgba out{};
    for (int r = -1; r <= 2; ++r)
        for (int i = -1; i <= 2; ++i) {
            // The reader gets integral float positions; bicubic truncates them, while
            // smooth_bicubic normalises them.
            const rgba c = read(px + static_cast<float>(i), py + static_cast<float>(r));
            for (int k = 0; k < 4; ++k) out[k] += wy[static_cast<std::size_t>(r + 1)] * wx[static_cast<std::size_t>(i + 1)] * c[k];
        }
    return out;
}

inline rgba bicubic(const HostImage& image, float x, float y) {
    return cubic(x, y, [&](float px, float py) { return image.at(static_cast<int>(px), static_cast<int>(py)); });
}

inline rgba smooth_bicubic(const HostImage& image, float x, float y) {
    // Puts texel width - 1 at s = 1; for width 5, sx = 0.25. The max keeps a one-texel image from
    // dividing by zero.
    const float sx = 1.0f / static_cast<float>(std::max(image.width - 1, 1));
    const float sy = 1.0f / static_cast<float>(std::max(image.height - 1, 1));
    return cubic(x, y, [&](float px, float py) { return image.linear(px * sx, py * sy); });
}

inline rgba box_average(const HostImage& image, float x, float y) {
    // A 3x3 mean around the floored, shifted centre; alpha is always 1.
    const int cx = static_cast<int>(std::floor(x - 0.1f)), cy = static_cast<int>(std::floor(y - 0.1f));
    rgba sum{};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const rgba c = image.at(cx + i, cy + j);
            for (int k = 0; k < 4; ++k) sum[k] += c[k];
        }
    return {sum[0] / 9.0f, sum[1] / 9.0f, sum[2] / 9.0f, 1.0f};
}

/// The texture layer's sampler kinds (gpu/kernels/texture.h), or'ed.
namespace sample {
// Bit 0 selects normalised coordinates, bits 1-3 the addressing and bits 4-5 the filter:
// normalized | repeat | linear is 0x27.
constexpr int pixel = 0x0, normalized = 0x1;
constexpr int address_none = 0x0, clamp_to_edge = 0x2, clamp = 0x4, repeat = 0x6, mirrored_repeat = 0x8;
constexpr int nearest = 0x10, linear = 0x20;
} // namespace sample

/// A 1D, 2D or 3D RGBA texture (unused sizes 1) read with OpenCL's image addressing and filtering
/// formulas, step for step in single precision. With pixel coordinates the repeat modes clamp to
/// the edge, as the texture layer defines them.
struct HostTexture {
    int width = 1;
    int height = 1;
    int depth = 1;
    std::vector<float> pixels;

    // Storage is z-major, then y, then x. Indices must be in range; border indices go through
    // texel_or_border instead.
    rgba texel(int x, int y, int z) const {
        const float* p = &pixels[((static_cast<std::size_t>(z) * static_cast<std::size_t>(height) +
                                   static_cast<std::size_t>(y)) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    /// Texel index along an axis of n for a nearest read; -1 for the border.
    static int nearest_index(float s, int n, int kind) {
        // 0xE keeps just the addressing bits.
        int address = kind & 0xE;
        const bool normalized = (kind & sample::normalized) != 0;
        // With pixel coordinates, both repeat modes act as clamp_to_edge.
        if (!normalized && (address == sample::repeat || address == sample::mirrored_repeat)) address = sample::clamp_to_edge;
        if (address == sample::repeat) {
            // Wraps s into [0, 1): n = 4, s = -0.25 gives 3. If rounding yields exactly n, the
            // check wraps it to 0.
            const int i = static_cast<int>(std::floor((s - std::floor(s)) * static_cast<float>(n)));
            return i > n - 1 ? i - n : i;
        }
        if (address == sample::mirrored_repeat) {
            const float mirrored = std::fabs(s - 2.0f * std::rint(0.5f * s));
            // s = 1 mirrors to exactly 1, giving n, so the min keeps the index at n - 1.
            return std::min(static_cast<int>(std::floor(mirrored * static_cast<float>(n))), n - 1);
        }
        const int i = static_cast<int>(std::floor(normalized ? s * static_cast<float>(n) : s));
        // Only clamp reports the border; address_none and clamp_to_edge clamp the index.
        if (address == sample::clamp && (i < 0 || i > n - 1)) return -1;
        return std::clamp(i, 0, n - 1);
    }

    struct taps {
        int i0, i1;
        float a;
    };
    /// The two texels of a linear read along an axis of n and the weight of the second; -1 for the border.
    static taps linear_taps(float s, int n, int kind) {
        int address = kind & 0xE;
        const bool normalized = (kind & sample::normalized) != 0;
        if (!normalized && (address == sample::repeat || address == sample::mirrored_repeat)) address = sample::clamp_to_edge;
        const float fn = static_cast<float>(n);
        float u = normalized ? s * fn : s;
        if (address == sample::repeat) u = (s - std::floor(s)) * fn;
        if (address == sample::mirrored_repeat) u = std::fabs(s - 2.0f * std::rint(0.5f * s)) * fn;
        // u = 2.3 gives below = 1, taps 1 and 2, and a = 0.8 as the weight of tap 2.
        const float below = std::floor(u - 0.5f);
        taps t{static_cast<int>(below), static_cast<int>(below) + 1, (u - 0.5f) - below};
        if (address == sample::repeat) {
            // Each tap wraps at most once, which is enough for u in [0, n].
            if (t.i0 < 0) t.i0 += n;
            if (t.i1 > n - 1) t.i1 -= n;
        } else if (address == sample::clamp) {
            if (t.i0 < 0 || t.i0 > n - 1) t.i0 = -1;
            if (t.i1 < 0 || t.i1 > n - 1) t.i1 = -1;
        } else {
            t.i0 = std::clamp(t.i0, 0, n - 1);
            t.i1 = std::clamp(t.i1, 0, n - 1);
        }
        return t;
    }

    rgba texel_or_border(int x, int y, int z) const {
        // Any axis index of -1 yields transparent black, the clamp border colour.
        if (x < 0 || y < 0 || z < 0) return {0, 0, 0, 0};
        return texel(x, y, z);
    }

    /// The read at (s, t, r) of a texture of `dimensions` (the unused coordinates ignored).
    rgba sample(float s, float t, float r, int dimensions, int kind) const {
        // Only 0x10 filters nearest; any other filter bits, zero included, take the linear path.
        if ((kind & 0x30) == sample::nearest) {
            return texel_or_border(nearest_index(s, width, kind), dimensions > 1 ? nearest_index(t, height, kind) : 0,
                                   dimensions > 2 ? nearest_index(r, depth, kind) : 0);
        }
        const taps x = linear_taps(s, width, kind);
        const taps y = dimensions > 1 ? linear_taps(t, height, kind) : taps{0, 0, 0.0f};
        const taps z = dimensions > 2 ? linear_taps(r, depth, kind) : taps{0, 0, 0.0f};
        rgba out{};
        for (int corner = 0; corner < 8; ++corner) {
            const int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
            if ((dy && dimensions < 2) || (dz && dimensions < 3)) continue;
            float weight = dx ? x.a : 1.0f - x.a;
            if (dimensions > 1) weight *= dy ? y.a : 1.0f - y.a;
            if (dimensions > 2) weight *= dz ? z.a : 1.0f - z.a;
            const rgba c = texel_or_border(dx ? x.i1 : x.i0, dy ? y.i1 : y.i0, dz ? z.i1 : z.i0);
            for (int k = 0; k < 4; ++k) out[k] += weight * c[k];
        }
        return out;
    }
};

/// Corner-aligned position of destination texel i along an axis; the middle for one texel.
inline float mapped(int i, int destination, int source) {
    // With destination 5 and source 9, i = 2 maps to 2 / 4 * 8 = 4; a single texel maps to 4 as
    // well.
    const float span = static_cast<float>(source - 1);
    return destination > 1 ? static_cast<float>(i) / static_cast<float>(destination - 1) * span : 0.5f * span;
}

} // namespace korvell::test
