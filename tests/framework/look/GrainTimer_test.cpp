#include "framework/look/GrainTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvell {
namespace {

std::vector<float> draws(GrainTimer& timer, int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(timer.next());
    return values;
}

TEST(GrainTimerTest, ASeededEngineRepeatsItsTimersInTheUnitInterval) {
    GrainTimer timer(7);
    const auto first = draws(timer, 64);
    for (const float t : first) {
        EXPECT_GE(t, 0.0f);
        EXPECT_LT(t, 1.0f);
    }
    // Seeding again starts the same sequence; the constructor's seed and seed() agree.
    timer.seed(7);
    EXPECT_EQ(draws(timer, 64), first);
    GrainTimer other;
    other.seed(7);
    EXPECT_EQ(draws(other, 64), first);
    timer.seed(8);
    EXPECT_NE(draws(timer, 64), first);
}

TEST(GrainTimerTest, TheFilmAndTheScanGrainHaveEnginesOfTheirOwn) {
    film_grain_timer().seed(3);
    scan_grain_timer().seed(3);
    const float film = film_grain_timer().next();
    // Drawing from the film grain's engine leaves the scan grain's where it was.
    EXPECT_EQ(scan_grain_timer().next(), film);
    EXPECT_NE(&film_grain_timer(), &scan_grain_timer());
}

} // namespace
} // namespace korvell
