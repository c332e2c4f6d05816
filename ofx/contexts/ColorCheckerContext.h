#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of colour-checker chart (the unsaved colour-checker record).
class ColorCheckerContext : public EffectContext {
public:
    ColorCheckerContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                        OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
