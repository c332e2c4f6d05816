/*
 * Forwards every call to a shared RandomTimeCurveImpl, so a copied RandomTimeCurve shares one
 * curve with the original: the same lock and the same position.
 */
#include "framework/time/RandomTimeCurve.h"

#include "framework/time/RandomTimeCurveImpl.h"

namespace korvell {

RandomTimeCurve::RandomTimeCurve(float min, float max, float anchor, int period, int length, bool random_step)
    : impl_(std::make_shared<RandomTimeCurveImpl>(min, max, anchor, period, length, random_step)) {}

float RandomTimeCurve::get_min() const { return impl_->get_min(); }

float RandomTimeCurve::get_max() const { return impl_->get_max(); }

// RandomTimeCurveImpl does not override update_range_steps, so this call takes the protocol's
// default, which calls the impl's update with random step switched off.
void RandomTimeCurve::update_range_steps(float min, float max, int period, int length) {
    impl_->update_range_steps(min, max, period, length);
}

void RandomTimeCurve::update(float min, float max, int period, int length, bool random_step) {
    impl_->update(min, max, period, length, random_step);
}

float RandomTimeCurve::next_value() { return impl_->next_value(); }

} // namespace korvell
