#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace korvell::test {

/// The draws the time-curve engine makes after `seed_time_curve_engine(seed)`: each takes the
/// next 32-bit MT19937 output x and returns a + (b - a) * (x >> 8) * 2^-24.
class ReferenceDraws {
public:
    explicit ReferenceDraws(std::uint32_t seed) : engine_(seed) {}

    float draw(float a, float b) {
        const float u = static_cast<float>(engine_() >> 8) * 0x1p-24f;
        return a + (b - a) * u;
    }
    void skip(std::size_t count) { engine_.discard(count); }

private:
    std::mt19937 engine_;
};

} // namespace korvell::test
