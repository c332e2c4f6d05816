#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of film compression (the film-compression record).
class FilmCompressionContext : public EffectContext {
public:
    FilmCompressionContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
