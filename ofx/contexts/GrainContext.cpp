#include "ofx/contexts/GrainContext.h"

#include "platform/User.h"

namespace korvell::ofx {

GrainContext::GrainContext(std::int32_t feature_word1, std::int32_t feature_word2,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {}

} // namespace korvell::ofx
