/*
 * Keeps a table of random keys for one cycle and walks it one call at a time. next_value rebuilds
 * the table when a cycle ends or after update has cleared it, then interpolates from the key at
 * key_start_ towards the key one step further on. update clears the table only when a setting
 * really changed, so repeated identical updates leave the curve running.
 */
#include "framework/time/RandomTimeCurveImpl.h"

#include "framework/time/TimeCurveEngine.h"

#include <algorithm>

namespace korvell {

namespace {

// Below 1 the key table would be read outside its slots (a State from JSON is not checked).
std::int64_t at_least_one(int value) { return std::max(value, 1); }

} // namespace

// With count_ at 0 and an empty table, the first next_value builds the keys.
RandomTimeCurveImpl::RandomTimeCurveImpl(float min, float max, float anchor, int period, int length, bool random_step)
    : lower_(min), upper_(max), anchor_(anchor), period_(at_least_one(period)), length_(at_least_one(length)),
      random_step_(random_step) {}

float RandomTimeCurveImpl::get_min() const { return lower_.load(std::memory_order_relaxed); }

float RandomTimeCurveImpl::get_max() const { return upper_.load(std::memory_order_relaxed); }

void RandomTimeCurveImpl::update(float min, float max, int period, int length, bool random_step) {
    const std::lock_guard lock(mutex_);
    const bool changed = min != lower_.load(std::memory_order_relaxed) ||
                         max != upper_.load(std::memory_order_relaxed) || random_step != random_step_;
    if (changed) {
        lower_.store(min, std::memory_order_relaxed);
        upper_.store(max, std::memory_order_relaxed);
    }
    random_step_ = random_step;
    const std::int64_t previous_period = period_;
    period_ = at_least_one(period);
    // The count stays: clearing the keys is what starts a new cycle.
    if (at_least_one(length) != length_) {
        length_ = at_least_one(length);
        keys_.clear();
    } else if (period_ != previous_period || changed) {
        keys_.clear();
    }
}

float RandomTimeCurveImpl::next_value() {
    const std::lock_guard lock(mutex_);
    const std::int64_t p = period_;
    const std::int64_t l = length_;
    if (count_ >= l * p || count_ == 0 || keys_.empty()) {
        // Example: period 3 and length 24 give 75 slots, with keys at 0, 3, ..., 72 and zeros
        // between. Slot 74 receives the anchor only when the stride reaches it, which happens with
        // random step or with period 1.
        const std::int64_t size = (l + 1) * p;
        // assign reuses the table's storage from cycle to cycle.
        keys_.assign(static_cast<std::size_t>(size), 0.0f);
        const float lower = lower_.load(std::memory_order_relaxed);
        const float upper = upper_.load(std::memory_order_relaxed);
        const std::int64_t stride = random_step_ ? 1 : p;
        for (std::int64_t i = 0; i < size; i += stride)
            keys_[static_cast<std::size_t>(i)] = i == 0 || i == size - 1 ? anchor_ : time_curve_draw(lower, upper);
        count_ = 0;
        key_start_ = 0;
    }
    float e = 1.0f;
    float f = 1.0f;
    if (random_step_) {
        e = time_curve_unit_draw();
        f = time_curve_unit_draw();
    }
    // Without random step, e is 1 and step equals p. With p = 3, calls 0 to 2 run from slot 0
    // towards slot 3 with t = 0, 1/3 and 2/3, and call 3 moves key_start_ to 3. With p = 1, t is
    // always 0 and each call returns the next key itself. With random step, step lies in 0..p-1.
    const auto step = static_cast<std::int64_t>(static_cast<float>(p) * e);
    if (count_ != 0 && count_ % p == 0) key_start_ += step;
    const float a = keys_[static_cast<std::size_t>(key_start_)];
    const float b = keys_[static_cast<std::size_t>(key_start_ + step)];
    const auto elapsed = static_cast<float>(count_ - key_start_);
    // A zero step makes a equal b; dividing by p in that case avoids 0/0.
    const float t = step != 0 ? elapsed / static_cast<float>(step) : elapsed / static_cast<float>(p);
    const float w = f * t;
    ++count_;
    return lerp(a, b, w);
}

} // namespace korvell
