#pragma once

#include "ofx/contexts/EffectContext.h"

namespace korvell::ofx {

/// The panel of halation (the halation record).
class HalationContext : public EffectContext {
public:
    HalationContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* owner, bool hide_blue_compensation);

    /// True when bit 0x400 of feature word 1 is clear: the blue compensation is not offered.
    bool hide_blue_compensation() const { return hide_blue_compensation_; }

private:
    bool hide_blue_compensation_;
};

} // namespace korvell::ofx
