#include "ofx/contexts/HalationContext.h"

#include "platform/User.h"

namespace korvell::ofx {

HalationContext::HalationContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* owner,
                                 bool hide_blue_compensation)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner),
      hide_blue_compensation_(hide_blue_compensation) {}

} // namespace korvell::ofx
