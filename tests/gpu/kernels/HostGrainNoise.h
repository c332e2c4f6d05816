#pragma once

// Plain C++ versions of the grain noise functions (framework/shaders/shared/GrainUtils.h), step
// by step as the kernel source has them. snoise, grad4 and grain_hash match the device bit for
// bit; rnm (and all that feeds on it) only up to the last bits of sin.

#include "tests/gpu/kernels/HostRandom.h"

#include <array>
#include <cmath>
#include <bit>
#include <cstddef>
#include <cstdint>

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

inline std::uint32_t grain_hash(std::uint32_t v) {
    const std::uint32_t state = v * 747796405u + 2891336453u;
    const std::uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

/// Gradient noise on lattice layer z under a seed, as grain_noise with grain_cell_hashes.
inline float grain_noise(float px, float py, std::uint32_t seed, std::uint32_t z) {
    const float fx = std::floor(px), fy = std::floor(py);
    const auto cx = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx));
    const auto cy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy));
    const std::uint32_t y[2] = {grain_hash(cy ^ seed), grain_hash((cy + 1u) ^ seed)};
    const float pf[2] = {px - fx, py - fy};
    float n[2][2];
    for (std::uint32_t i = 0; i < 2; ++i)
        for (std::uint32_t j = 0; j < 2; ++j) {
            const std::uint32_t h = grain_hash(grain_hash((cx + i) + y[j]) ^ (z * 0x9e3779b9u));
            const float gx = static_cast<float>(h & 0xffffu) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
            const float gy = static_cast<float>(h >> 16u) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
            n[i][j] = gx * (pf[0] - static_cast<float>(i)) + gy * (pf[1] - static_cast<float>(j));
        }
    const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    const float u = fade(pf[0]);
    return mix(mix(n[0][0], n[1][0], u), mix(n[0][1], n[1][1], u), fade(pf[1]));
}

} // namespace korvell::test
