/*
 * Holds one Mersenne Twister behind a mutex for all time curves, seeded from std::random_device at
 * first use, and turns its output into uniform floats. seed_time_curve_engine reseeds it, so later
 * draws follow that seed's sequence.
 */
#include "framework/time/TimeCurveEngine.h"

#include <mutex>
#include <random>

namespace korvell {

namespace {

struct engine_state {
    std::mutex mutex;
    std::mt19937 engine;
};

engine_state& shared_engine() {
    static engine_state state{{}, std::mt19937{std::random_device{}()}};
    return state;
}

// Seeded while the module loads.
[[maybe_unused]] const bool engine_seeded = (shared_engine(), true);

} // namespace

float time_curve_draw(float a, float b) {
    auto& shared = shared_engine();
    std::uint32_t x;
    {
        const std::lock_guard lock(shared.mutex);
        x = shared.engine();
    }
    // The top 24 bits scaled by 2^-24 give u in [0, 1 - 2^-24], each value exactly representable,
    // so u never reaches 1.
    const float u = static_cast<float>(x >> 8) * 0x1p-24f;
    return a + (b - a) * u;
}

float time_curve_unit_draw() { return time_curve_draw(0.0f, 1.0f); }

void seed_time_curve_engine(std::uint32_t seed) {
    auto& shared = shared_engine();
    const std::lock_guard lock(shared.mutex);
    shared.engine.seed(seed);
}

} // namespace korvell
