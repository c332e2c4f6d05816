#pragma once

// Plain C++ versions of the grain noise functions (framework/shaders/shared/GrainUtils.h), step
// by step as the kernel source has them. snoise and grad4 match the device bit for bit; rnm
// (and all that feeds on it) only up to the last bits of sin.

#include "tests/gpu/kernels/HostRandom.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace korvell::test {

inline float fract(float v) { return v - std::floor(v); }

inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline std::array<float, 4> rnm(float x, float y, float timer) {
    const float noise = std::sin((x + timer) * 12.9898f + (y + timer) * 78.233f) * 43758.5453f;
    return {fract(noise) * 2 - 1, fract(noise * 1.2154f) * 2 - 1, fract(noise * 1.3453f) * 2 - 1,
            fract(noise * 1.3647f) * 2 - 1};
}

inline std::array<float, 4> grad4(float j, const std::array<float, 4>& ip) {
    std::array<float, 4> p{};
    for (std::size_t k = 0; k < 3; ++k) p[k] = std::floor(fract(j * ip[k]) * 7.0f) * ip[2] - 1.0f;
    p[3] = 1.5f - (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]));
    return p;
}

inline std::array<float, 4> snoise(float t, const std::array<float, 4>& v) {
    const float r = host_random(v[0], v[1], v[2], v[3]);
    std::array<float, 4> q{};
    for (std::size_t k = 0; k < 4; ++k) q[k] = r + (t - r) * (t * v[k]);
    const float u = host_random(q[0], q[1], q[2], q[3]);
    return grad4(0.5f, {u, u, u, u});
}

/// Rotation by `angle` about the centre of a width x height frame, in normalised coordinates.
inline std::array<float, 2> coord_rot(float tx, float ty, float angle, float width, float height) {
    const float aspect = width / height;
    const float x = tx * 2.0f - 1.0f, y = ty * 2.0f - 1.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = x * aspect * c - y * s;
    const float ry = y * c + x * aspect * s;
    return {rx / aspect * 0.5f + 0.5f, ry * 0.5f + 0.5f};
}

} // namespace korvell::test
