#pragma once

#include "framework/time/RandomTimeCurveProtocol.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvell {

/// a + (b - a) * t.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

/// The random time curve itself: a piecewise-linear walk between random keys drawn afresh for
/// every cycle of length x period calls. Slot 0 of every key table (and its last slot when a key
/// lands there) holds the anchor; keys sit every `period` slots, or in every slot with random
/// step, where each call also scales its step and weight by random factors. A period or length
/// below 1 counts as 1. `update` and `next_value` take the curve's lock; the bounds are read
/// without it.
class RandomTimeCurveImpl : public RandomTimeCurveProtocol {
public:
    RandomTimeCurveImpl(float min, float max, float anchor, int period, int length, bool random_step);

    float get_min() const override;
    float get_max() const override;
    void update(float min, float max, int period, int length, bool random_step) override;
    float next_value() override;

private:
    std::atomic<float> lower_;
    std::atomic<float> upper_;
    float anchor_;
    std::int64_t period_;
    std::int64_t length_;
    /// Calls since the cycle began.
    std::int64_t count_{0};
    /// Slot of the key at which the current interpolation starts.
    std::int64_t key_start_{0};
    /// Keys of the current cycle; clearing it starts a new cycle at the next call while keeping
    /// the storage.
    std::vector<float> keys_;
    bool random_step_;
    std::mutex mutex_;
};

} // namespace korvell
