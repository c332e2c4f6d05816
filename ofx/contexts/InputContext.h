#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of input colour transform, camera profile, exposure, white balance and defringe (the input record).
class InputContext : public EffectContext {
public:
    InputContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
