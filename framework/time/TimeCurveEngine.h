#pragma once

#include <cstdint>

namespace korvell {

/// The random source of every time curve of every instance: one 32-bit MT19937, seeded once while
/// the module loads from std::random_device. Each draw takes the engine's next output x and
/// returns a + (b - a) * u with u = (x >> 8) * 2^-24 (24 random bits), so it lies between a and b
/// whichever is larger. Draws of all threads are serialised by one process-wide mutex.
float time_curve_draw(float a, float b);

/// A draw over [0, 1).
float time_curve_unit_draw();

/// Test hook: restarts the engine from `seed`, so a test can predict the draws that follow.
void seed_time_curve_engine(std::uint32_t seed);

} // namespace korvell
