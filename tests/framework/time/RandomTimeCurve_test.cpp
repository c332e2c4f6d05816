/*
 * Checks RandomTimeCurve's key tables, interpolation, updates and bounds against host models that
 * replay the engine's draws with ReferenceDraws. reference_keys and reference_value model a cycle
 * without random step. ReferenceRandomStepCurve models one with random step, where each call draws
 * two more values after any table draws. The engine is shared, so exact-value tests reseed it just
 * before building a curve. The last test runs that shared engine from several threads.
 */
#include "framework/time/RandomTimeCurve.h"

#include "framework/time/TimeCurveEngine.h"
#include "tests/framework/time/ReferenceDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using test::ReferenceDraws;

// The seed given to both the engine and ReferenceDraws, so both produce the same sequence of
// draws.
constexpr std::uint32_t seed = 20240611;

/// The key table of a cycle without random step: slot 0 the anchor, a draw every `period` slots
/// in ascending order, the last slot the anchor when a key lands there.
std::vector<float> reference_keys(ReferenceDraws& draws, float min, float max, float anchor, int period, int length) {
    // There are (length + 1) × period slots with keys at multiples of period; the other slots stay
    // 0 and are never read. The last slot, length × period + period − 1, is a multiple of period
    // only when period is 1. So for period 3, length 24, slot 72 is a draw and slot 74 is empty.
    const int size = (length + 1) * period;
    std::vector<float> keys(static_cast<std::size_t>(size), 0.0f);
    for (int i = 0; i < size; i += period)
        keys[static_cast<std::size_t>(i)] = i == 0 || i == size - 1 ? anchor : draws.draw(min, max);
    return keys;
}

/// Call k of a cycle (0 <= k < length x period) without random step.
float reference_value(const std::vector<float>& keys, int period, int k) {
    // Call k lies in segment j, between slots j × period and (j + 1) × period. For period 3 and k
    // = 5, j = 1, giving two thirds of the way from slot 3 to slot 6.
    const int j = k / period;
    const float a = keys[static_cast<std::size_t>(j * period)];
    const float b = keys[static_cast<std::size_t>(j * period + period)];
    return a + (b - a) * (static_cast<float>(k - j * period) / static_cast<float>(period));
}

TEST(RandomTimeCurve, WorkedExamplePeriodThreeLengthTwentyFour) {
    seed_time_curve_engine(seed);
    ReferenceDraws draws(seed);
    const float anchor = 0.25f;
    RandomTimeCurve curve(-1.0f, 1.0f, anchor, 3, 24, false);
    const auto keys = reference_keys(draws, -1.0f, 1.0f, anchor, 3, 24);
    ASSERT_EQ(keys.size(), 75u);
    // 75 slots: keys at 0, 3 .. 72. Slot 74 is not a multiple of 3, so no anchor is forced at the
    // end.
    EXPECT_NE(keys[72], anchor) << "slot 72 is a random key, 74 is the last slot";

    std::vector<float> values;
    for (int call = 0; call < 73; ++call) values.push_back(curve.next_value());

    EXPECT_EQ(values[0], anchor);
    EXPECT_EQ(values[1], anchor + (keys[3] - anchor) * (1.0f / 3.0f));
    EXPECT_EQ(values[2], anchor + (keys[3] - anchor) * (2.0f / 3.0f));
    EXPECT_EQ(values[3], keys[3]);
    EXPECT_EQ(values[71], keys[69] + (keys[72] - keys[69]) * (2.0f / 3.0f));
    // Call 72 equals length × period, so the cycle ends and a new table starts at slot 0.
    EXPECT_EQ(values[72], anchor) << "call 72 starts a new table";
    for (int call = 0; call < 72; ++call) EXPECT_EQ(values[call], reference_value(keys, 3, call)) << call;

    // The new table takes the next draws.
    const auto next_keys = reference_keys(draws, -1.0f, 1.0f, anchor, 3, 24);
    EXPECT_EQ(curve.next_value(), reference_value(next_keys, 3, 1));
}

TEST(RandomTimeCurve, PeriodOneRunsThroughTheKeysAndBackToTheAnchor) {
    seed_time_curve_engine(seed);
    ReferenceDraws draws(seed);
    RandomTimeCurve curve(0.0f, 10.0f, -1.0f, 1, 24, false);
    // At period 1 the table has 25 slots. Slot 24 is the last one and holds the anchor, and the
    // weight is always 0, so each call returns its key unchanged.
    const auto keys = reference_keys(draws, 0.0f, 10.0f, -1.0f, 1, 24);
    ASSERT_EQ(keys.size(), 25u);
    EXPECT_EQ(keys[24], -1.0f);
    for (int call = 0; call < 24; ++call) EXPECT_EQ(curve.next_value(), keys[static_cast<std::size_t>(call)]) << call;
    EXPECT_EQ(curve.next_value(), -1.0f);
}

TEST(RandomTimeCurve, UpdatesRestartOnlyWhenSomethingChanged) {
    struct update_case {
        const char* name;
        float min, max;
        int period, length;
        bool random_step;
        bool restarts;
    };
    const update_case cases[] = {
        {"same parameters", -1.0f, 1.0f, 3, 24, false, false},
        {"new period", -1.0f, 1.0f, 4, 24, false, true},
        {"new length", -1.0f, 1.0f, 3, 12, false, true},
        {"new lower bound", -2.0f, 1.0f, 3, 24, false, true},
        {"new upper bound", -1.0f, 2.0f, 3, 24, false, true},
        {"random step on", -1.0f, 1.0f, 3, 24, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed_time_curve_engine(seed);
        ReferenceDraws draws(seed);
        // Five calls into the first table, then an update. A restart returns the anchor 0.5.
        // Otherwise call 5 reads the first table: two thirds of the way from slot 3 to slot 6.
        RandomTimeCurve curve(-1.0f, 1.0f, 0.5f, 3, 24, false);
        const auto keys = reference_keys(draws, -1.0f, 1.0f, 0.5f, 3, 24);
        for (int call = 0; call < 5; ++call) curve.next_value();
        curve.update(c.min, c.max, c.period, c.length, c.random_step);
        EXPECT_EQ(curve.get_min(), c.min);
        EXPECT_EQ(curve.get_max(), c.max);
        const float value = curve.next_value();
        if (c.restarts)
            EXPECT_EQ(value, 0.5f) << "a new table starts at the anchor";
        else
            EXPECT_EQ(value, reference_value(keys, 3, 5)) << "the cycle continues";
    }
}

TEST(RandomTimeCurve, UpdateRangeTakesPeriodOneAndLengthTwentyFour) {
    seed_time_curve_engine(seed);
    // Random step is on here, so the checks below also show that update_range turns it off.
    RandomTimeCurve curve(-1.0f, 1.0f, 0.0f, 3, 12, true);
    curve.next_value();
    curve.update_range(2.0f, 4.0f);
    EXPECT_EQ(curve.get_min(), 2.0f);
    EXPECT_EQ(curve.get_max(), 4.0f);

    // Re-seed so the new table's draws are known.
    seed_time_curve_engine(seed);
    ReferenceDraws draws(seed);
    // The update cleared the table: the next call draws a period-1, length-24 table without
    // random step and then returns one key per call.
    const auto keys = reference_keys(draws, 2.0f, 4.0f, 0.0f, 1, 24);
    // At period 1 the weight is always 0, so call k returns slot k. Call 24 ends the cycle and
    // restarts at the anchor.
    for (int call = 0; call < 24; ++call) EXPECT_EQ(curve.next_value(), keys[static_cast<std::size_t>(call)]) << call;
    EXPECT_EQ(curve.next_value(), 0.0f) << "the cycle is 24 calls";
}

/// The whole algorithm with random step, for comparing sequences.
class ReferenceRandomStepCurve {
public:
    // Holds a reference to `draws`, which must outlive it and must not be drawn from elsewhere
    // while curves are compared.
    ReferenceRandomStepCurve(ReferenceDraws& draws, float min, float max, float anchor, int period, int length)
        : draws_(draws), min_(min), max_(max), anchor_(anchor), period_(period), length_(length) {}

    float next() {
        // A new table is built at the first call and whenever count reaches length × period. Here
        // every slot is drawn in index order except the first and last, which hold the anchor.
        if (count_ >= length_ * period_ || count_ == 0) {
            const int size = (length_ + 1) * period_;
            keys_.assign(static_cast<std::size_t>(size), 0.0f);
            for (int i = 0; i < size; ++i)
                keys_[static_cast<std::size_t>(i)] = i == 0 || i == size - 1 ? anchor_ : draws_.draw(min_, max_);
            count_ = 0;
            start_ = 0;
        }
        // Each call draws two values, after any table draws. `e` sets the step and `f` scales the
        // weight.
        const float e = draws_.draw(0.0f, 1.0f);
        const float f = draws_.draw(0.0f, 1.0f);
        // The step is period × e, truncated toward zero, so it is 0 for any e below 1 / period.
        const int step = static_cast<int>(static_cast<float>(period_) * e);
        // At each period boundary after the first, the start slot moves on by this call's step.
        if (count_ != 0 && count_ % period_ == 0) start_ += step;
        const float a = keys_[static_cast<std::size_t>(start_)];
        const float b = keys_[static_cast<std::size_t>(start_ + step)];
        // When the step is 0 the divisor falls back to period. Then a and b are the same slot, so
        // the value is a.
        const float t = static_cast<float>(count_ - start_) / static_cast<float>(step != 0 ? step : period_);
        ++count_;
        return a + (b - a) * (f * t);
    }

private:
    ReferenceDraws& draws_;
    float min_, max_, anchor_;
    int period_, length_;
    int count_ = 0;
    int start_ = 0;
    std::vector<float> keys_;
};

TEST(RandomTimeCurve, RandomStepScalesStepAndWeightEveryCall) {
    // Length 6 with 100 calls runs many cycles at each period, which covers table rebuilds and
    // start shifts.
    for (const int period : {1, 2, 5}) {
        SCOPED_TRACE(period);
        seed_time_curve_engine(seed);
        ReferenceDraws draws(seed);
        RandomTimeCurve curve(-0.5f, 1.3f, 1.0f, period, 6, true);
        ReferenceRandomStepCurve reference(draws, -0.5f, 1.3f, 1.0f, period, 6);
        for (int call = 0; call < 100; ++call) ASSERT_EQ(curve.next_value(), reference.next()) << call;
    }
    // With period 1 every step is 0: each call returns the key it starts from, the anchor.
    RandomTimeCurve flat(-0.5f, 1.3f, 1.0f, 1, 24, true);
    for (int call = 0; call < 60; ++call) EXPECT_EQ(flat.next_value(), 1.0f) << call;
}

TEST(RandomTimeCurve, PeriodAndLengthBelowOneCountAsOne) {
    seed_time_curve_engine(seed);
    ReferenceDraws draws(seed);
    struct small_case {
        const char* name;
        int period, length;
    };
    // Zero and negative values go both through the constructor and through update, with random
    // step on in the update.
    const small_case cases[] = {{"zero", 0, 0}, {"negative", -4, -2}, {"negative period", -1, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RandomTimeCurve made(-1.0f, 1.0f, 0.5f, c.period, c.length, false);
        RandomTimeCurve updated(-1.0f, 1.0f, 0.5f, 3, 24, false);
        updated.next_value();
        updated.update(-1.0f, 1.0f, c.period, c.length, true);
        for (int call = 0; call < 60; ++call) {
            const float a = made.next_value();
            const float b = updated.next_value();
            ASSERT_GE(a, -1.0f);
            ASSERT_LE(a, 1.0f);
            ASSERT_GE(b, -1.0f);
            ASSERT_LE(b, 1.0f);
        }
    }
    // Period and length 1: a two-slot table holding only the anchor.
    RandomTimeCurve single(-1.0f, 1.0f, 0.5f, 0, 0, false);
    // One two-slot table: slot 0 is the anchor, and the last slot is also a multiple of period 1,
    // so it holds the anchor too.
    for (int call = 0; call < 5; ++call) EXPECT_EQ(single.next_value(), 0.5f);
}

TEST(RandomTimeCurve, BoundsInEitherOrderKeepKeysBetweenThem) {
    // The bounds are given in reverse. The getters return them as given, and the values must still
    // stay between them.
    RandomTimeCurve curve(1.0f, -1.0f, 0.0f, 1, 24, false);
    EXPECT_EQ(curve.get_min(), 1.0f);
    EXPECT_EQ(curve.get_max(), -1.0f);
    for (int call = 0; call < 100; ++call) {
        const float value = curve.next_value();
        EXPECT_GE(value, -1.0f);
        EXPECT_LE(value, 1.0f);
    }
}

// Four threads alternate random step off and on, each drawing 5000 values from the one seeded
// engine. Only the anchor first value, the absence of NaN, and the bounds can be checked, not
// exact values.
TEST(RandomTimeCurve, CurvesOnSeveralThreadsShareTheEngine) {
    seed_time_curve_engine(seed);
    std::vector<std::thread> threads;
    std::vector<std::vector<float>> values(4);
    for (std::size_t t = 0; t < values.size(); ++t)
        threads.emplace_back([&, t] {
            RandomTimeCurve curve(-1.0f, 1.0f, 0.0f, 2, 8, t % 2 == 1);
            for (int call = 0; call < 5000; ++call) values[t].push_back(curve.next_value());
        });
    for (auto& thread : threads) thread.join();
    for (const auto& list : values) {
        ASSERT_EQ(list.size(), 5000u);
        EXPECT_EQ(list.front(), 0.0f);
        // `v == v` is false only for NaN.
        EXPECT_TRUE(std::ranges::all_of(list, [](float v) { return v == v; })) << "no NaN";
    }
    // Without random step the keys bound the values; these curves never leave [-1, 1].
    EXPECT_TRUE(std::ranges::all_of(values[0], [](float v) { return v >= -1.0f && v <= 1.0f; }));
}

} // namespace
} // namespace korvell
