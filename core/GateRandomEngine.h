#pragma once

#include <random>

namespace korvell {

/// The process-wide MT19937-64 behind the gate cache's random picks, seeded once from
/// std::random_device and never reseeded. Not synchronised: the gate cache draws under its lock.
std::mt19937_64& gate_random_engine();

} // namespace korvell
