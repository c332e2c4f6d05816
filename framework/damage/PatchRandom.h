#pragma once

#include "framework/damage/WarpMatrix.h"

#include <cstdint>

namespace korvell::impl {

/// The random draws of one patch's parameters, in the order they are drawn from engine A.
struct patch_draws {
    /// Position, uniform in [0, 1).
    float x = 0.0f;
    float y = 0.0f;
    /// Opacity factor, uniform in [0.7, 1).
    float opacity = 0.0f;
    /// Size factors, uniform in [0.4, 1).
    float scale_x = 0.0f;
    float scale_y = 0.0f;
    /// Warp corner offsets, normal with mean -0.2 and standard deviation 0.2.
    WarpCorners corners{};
    /// Rotation, normal with mean 0 and standard deviation 1; drawn only when asked for.
    float angle = 0.0f;
    /// 0 none, 1 horizontal, 2 vertical, 3 both; uniform in [0, 3].
    std::int32_t flips = 0;
};

// The patch controller's two process-wide MT19937-64 engines, each seeded once from the system's
// random device: engine A for texture picks and patch parameters, engine B for the jittered
// number of patches. Each engine and its distributions (a normal distribution keeps state between
// draws) sit behind a mutex of their own, so render threads draw whole sequences without overlap.

/// One patch's draws from engine A, in one go: x, y, opacity, the two size factors, the eight
/// corner offsets, then the angle when `rotation` is set, then the flips.
patch_draws draw_patch(bool rotation);
/// Uniform integer in [low, high] from engine A (texture picks, the per-class share).
std::uint64_t draw_from_a(std::uint64_t low, std::uint64_t high);
/// Uniform integer in [low, high] from engine B (the jittered number of patches).
std::uint64_t draw_from_b(std::uint64_t low, std::uint64_t high);

/// The seed of one bundle's picture order, from an engine of its own (seeded once from the
/// system's random device), so that the order differs between processes.
std::uint32_t draw_order_seed();

/// Reseeds both engines, resets their distributions and reseeds the picture-order engine (from
/// both seeds). For tests and tools that need repeatable frames; nothing in the plug-in calls it.
void seed_patch_engines(std::uint64_t seed_a, std::uint64_t seed_b);

} // namespace korvell::impl
