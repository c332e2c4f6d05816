/*
 * Keeps three process-wide MT19937-64 engines, each a function-local static seeded from the random
 * device and guarded by a mutex of its own. Engine A also owns the distributions for patch
 * parameters and serves both draw_patch and draw_from_a. Engine B serves only draw_from_b, and the
 * order engine serves only draw_order_seed, so draws on one engine never shift the sequence of
 * another. seed_patch_engines reseeds all three, the order engine from seed_a ^ seed_b.
 */
#include "framework/damage/PatchRandom.h"

#include <mutex>
#include <random>

namespace korvell::impl {
namespace {

std::uint64_t random_device_seed() {
    std::random_device device;
    // The first draw is shifted into the high 32 bits and the second XORed in, so two device words
    // make one 64-bit seed.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

struct engine_a {
    std::mutex mutex;
    std::mt19937_64 engine{random_device_seed()};
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
    std::uniform_real_distribution<float> opacity{0.7f, 1.0f};
    std::uniform_real_distribution<float> scale{0.4f, 1.0f};
    std::normal_distribution<float> corner{-0.2f, 0.2f};
    std::normal_distribution<float> angle{0.0f, 1.0f};
    std::uniform_int_distribution<std::int32_t> flips{0, 3};

    // Resetting the distributions drops any value a normal distribution cached from an earlier
    // pair, so the same seed always gives the same sequence whatever was drawn before.
    void reset(std::uint64_t seed) {
        engine.seed(seed);
        unit.reset();
        opacity.reset();
        scale.reset();
        corner.reset();
        angle.reset();
        flips.reset();
    }
};

struct engine_b {
    std::mutex mutex;
    std::mt19937_64 engine{random_device_seed()};
};

/// The picture order of the patch bundles, apart from A and B so that a bundle made late in a
/// test process does not shift their draws.
struct engine_order {
    std::mutex mutex;
    std::mt19937_64 engine{random_device_seed()};
};

// A function-local static is built once, thread-safely, on first use, so the random-device seed is
// taken at the first draw rather than at load.
engine_a& a() {
    static engine_a instance;
    return instance;
}

engine_b& b() {
    static engine_b instance;
    return instance;
}

engine_order& order() {
    static engine_order instance;
    return instance;
}

// An empty or inverted range returns low without touching the engine; for example, uniform(e, 5,
// 5) gives 5 and uniform(e, 7, 3) gives 7, both consuming nothing.
std::uint64_t uniform(std::mt19937_64& engine, std::uint64_t low, std::uint64_t high) {
    if (high <= low) return low;
    return std::uniform_int_distribution<std::uint64_t>(low, high)(engine);
}

} // namespace

patch_draws draw_patch(bool rotation) {
    engine_a& source = a();
    // Holding the lock across every draw keeps one patch's values a contiguous run of engine A's
    // sequence.
    const std::lock_guard lock(source.mutex);
    patch_draws draws;
    draws.x = source.unit(source.engine);
    draws.y = source.unit(source.engine);
    draws.opacity = source.opacity(source.engine);
    draws.scale_x = source.scale(source.engine);
    draws.scale_y = source.scale(source.engine);
    for (float& corner : draws.corners) corner = source.corner(source.engine);
    // Without rotation no draw is taken and angle stays 0, so the flips draw comes one step
    // earlier in the sequence.
    if (rotation) draws.angle = source.angle(source.engine);
    draws.flips = source.flips(source.engine);
    return draws;
}

std::uint64_t draw_from_a(std::uint64_t low, std::uint64_t high) {
    engine_a& source = a();
    const std::lock_guard lock(source.mutex);
    return uniform(source.engine, low, high);
}

std::uint64_t draw_from_b(std::uint64_t low, std::uint64_t high) {
    engine_b& source = b();
    const std::lock_guard lock(source.mutex);
    return uniform(source.engine, low, high);
}

std::uint32_t draw_order_seed() {
    engine_order& source = order();
    const std::lock_guard lock(source.mutex);
    // Keeps the low 32 bits of the 64-bit output.
    return static_cast<std::uint32_t>(source.engine());
}

// Each engine is locked only while it is reseeded, so another thread can draw between two of the
// reseeds.
void seed_patch_engines(std::uint64_t seed_a, std::uint64_t seed_b) {
    {
        engine_a& source = a();
        const std::lock_guard lock(source.mutex);
        source.reset(seed_a);
    }
    {
        engine_order& source = order();
        const std::lock_guard lock(source.mutex);
        source.engine.seed(seed_a ^ seed_b);
    }
    engine_b& source = b();
    const std::lock_guard lock(source.mutex);
    source.engine.seed(seed_b);
}

} // namespace korvell::impl
