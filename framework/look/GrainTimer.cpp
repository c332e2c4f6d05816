#include "framework/look/GrainTimer.h"

#include <chrono>
#include <cmath>

namespace korvell {

namespace {

std::uint32_t random_seed() {
    try {
        return std::random_device{}();
    } catch (const std::exception&) {
        // No entropy source: the clock still makes runs differ.
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

// Made when the module loads, before any render thread can draw.
GrainTimer film_grain_engine;
GrainTimer scan_grain_engine;

} // namespace

GrainTimer::GrainTimer() : engine_(random_seed()) {}

GrainTimer::GrainTimer(std::uint32_t seed) : engine_(seed) {}

float GrainTimer::next() {
    std::uint64_t a = 0, b = 0;
    {
        const std::lock_guard lock(mutex_);
        a = engine_();
        b = engine_();
    }
    const double value = static_cast<double>((b << 21) | (a >> 11)) * 0x1p-53;
    // Doubles just below 1 round up to 1.0f.
    return std::fmin(static_cast<float>(value), std::nextafter(1.0f, 0.0f));
}

void GrainTimer::seed(std::uint32_t seed) {
    const std::lock_guard lock(mutex_);
    engine_.seed(seed);
}

GrainTimer& film_grain_timer() { return film_grain_engine; }

GrainTimer& scan_grain_timer() { return scan_grain_engine; }

} // namespace korvell
