#pragma once

namespace korvell {

/// A random curve that yields one value per call. `update_range` and `update_range_steps` only
/// supply defaults and call the next operation.
class RandomTimeCurveProtocol {
public:
    /// The bounds of the random key values.
    virtual float get_min() const = 0;
    virtual float get_max() const = 0;
    /// update_range_steps(min, max, 1, 24).
    virtual void update_range(float min, float max) { update_range_steps(min, max, 1, 24); }
    /// update(min, max, period, length, false).
    virtual void update_range_steps(float min, float max, int period, int length) {
        update(min, max, period, length, false);
    }
    /// Re-parameterises the curve; a change of period, length, bounds or random step makes the
    /// next call start a new cycle at the anchor.
    virtual void update(float min, float max, int period, int length, bool random_step) = 0;
    /// The value of this call; every call advances the curve by one step.
    virtual float next_value() = 0;
    virtual ~RandomTimeCurveProtocol() = default;
};

} // namespace korvell
