#pragma once

#include "framework/time/RandomTimeCurveProtocol.h"

#include <memory>

namespace korvell {

class RandomTimeCurveImpl;

/// A random curve advanced one step per call (once per rendered frame, not by the host's time):
/// linear interpolation between random keys in [min, max] placed every `period` calls, `length`
/// keys per cycle; every cycle starts at `anchor`. Values of all curves come from one shared,
/// serialised random engine (framework/time/TimeCurveEngine.h); each curve has its own lock.
///
///     RandomTimeCurve curve(-0.02f, 0.02f, 0.0f, 3, 24, false);
///     curve.next_value(); // 0.0, the anchor; then a third of the way to the first key, ...
class RandomTimeCurve : public RandomTimeCurveProtocol {
public:
    /// A period or length below 1 counts as 1.
    RandomTimeCurve(float min, float max, float anchor, int period, int length, bool random_step);

    float get_min() const override;
    float get_max() const override;
    void update_range_steps(float min, float max, int period, int length) override;
    void update(float min, float max, int period, int length, bool random_step) override;
    float next_value() override;

private:
    std::shared_ptr<RandomTimeCurveImpl> impl_;
};

} // namespace korvell
