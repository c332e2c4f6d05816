/*
 * Provides one lazily seeded 64-bit Mersenne Twister shared by the whole process.
 */
#include "core/GateRandomEngine.h"

namespace korvell {

std::mt19937_64& gate_random_engine() {
    static std::mt19937_64 engine{[] {
        std::random_device device;
        return static_cast<std::mt19937_64::result_type>(device());
    }()};
    return engine;
}

} // namespace korvell
