#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of bloom (the bloom record).
class BloomContext : public EffectContext {
public:
    BloomContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
