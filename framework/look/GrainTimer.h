#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace korvell {

/// The source of the grain kernels' frame timers: a 32-bit Mersenne Twister whose draws are
/// serialised by its own lock, since several instances render at once on several threads. The
/// film grain and the scan grain each have one process-wide engine, seeded from the system's
/// random device when the module loads, so the grain differs between runs of the program.
class GrainTimer {
public:
    /// Seeded from std::random_device (from the clock where the device fails).
    GrainTimer();
    explicit GrainTimer(std::uint32_t seed);
    GrainTimer(const GrainTimer&) = delete;
    GrainTimer& operator=(const GrainTimer&) = delete;

    /// The next timer in [0, 1): 53 bits from two successive outputs a, b as ((b << 21) | (a >>
    /// 11)) 2^-53, rounded to a float and kept below 1.
    float next();
    /// Starts the engine again from `seed`, so that a render (or a test) can be repeated.
    void seed(std::uint32_t seed);

private:
    std::mutex mutex_;
    std::mt19937 engine_;
};

/// The film grain generator's engine.
GrainTimer& film_grain_timer();
/// The scan grain's engine, separate from the film grain's.
GrainTimer& scan_grain_timer();

} // namespace korvell
