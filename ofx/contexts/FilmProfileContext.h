#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of film profile from the film database and the film developer (the film record).
class FilmProfileContext : public EffectContext {
public:
    FilmProfileContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                       OFX::ImageEffect* owner);
};

} // namespace korvell::ofx
