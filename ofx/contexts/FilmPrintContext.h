#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of print film and colour head (the print record).
class FilmPrintContext : public EffectContext {
public:
    FilmPrintContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
