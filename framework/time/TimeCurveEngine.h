#pragma once

#include <cstdint>

namespace korvell {

/// A draw from the one MT19937 behind every time curve of every instance, seeded from
/// std::random_device at load so that no two sessions repeat. It keeps the top 24 bits of the
/// engine's output x, all a float can hold: a + (b - a) * ((x >> 8) * 2^-24), which stays
/// between a and b in either order. A mutex serialises the draws, as instances render on several
/// threads.
float time_curve_draw(float a, float b);

/// A draw over [0, 1).
float time_curve_unit_draw();

/// Test hook: restarts the engine from `seed`, so a test can predict the draws that follow.
void seed_time_curve_engine(std::uint32_t seed);

} // namespace korvell
