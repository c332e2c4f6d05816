/*
 * Gives every panel its shared base: it keeps the two feature words, the user container and the
 * owner pointer, and its hooks, unless overridden, declare nothing and hand the State back through
 * keep_state, so a panel overrides only the actions it takes part in.
 */
#include "ofx/contexts/EffectContext.h"

#include "platform/User.h"

namespace korvell::ofx {

EffectContext::EffectContext(std::int32_t feature_word1, std::int32_t feature_word2,
                             std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : owner_(owner), feature_word1_(feature_word1), feature_word2_(feature_word2), user_(std::move(user)) {}

EffectContext::~EffectContext() = default;

void EffectContext::define_params(OFX::ImageEffectDescriptor&, OFX::ContextEnum) {}

State EffectContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return keep_state(std::move(state));
}

State EffectContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return keep_state(std::move(state));
}

State EffectContext::refresh_profiles(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return keep_state(std::move(state));
}

State EffectContext::update_state(State state, double) { return keep_state(std::move(state)); }

const State& EffectContext::default_state() const { return korvell::default_state(); }

bool EffectContext::has_feature1(std::uint32_t mask) const {
    return (static_cast<std::uint32_t>(feature_word1_) & mask) != 0;
}

bool EffectContext::has_feature2(std::uint32_t mask) const {
    return (static_cast<std::uint32_t>(feature_word2_) & mask) != 0;
}

// A set bit in word 2 forces the switch on; otherwise the record decides. With 0x4000 set in word
// 2 and the record disabled the default is on; with the bit clear it stays off.
bool EffectContext::enable_default(std::uint32_t bit, bool record_enabled) const {
    return has_feature2(bit) || record_enabled;
}

} // namespace korvell::ofx
