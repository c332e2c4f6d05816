#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of false-colour and clipping monitors (the output record's monitors).
class MonitorColorsContext : public EffectContext {
public:
    MonitorColorsContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
