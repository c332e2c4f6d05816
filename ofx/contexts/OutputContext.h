#pragma once

#include "ofx/contexts/EffectContext.h"

namespace OFX {
class DoubleParam;
}

namespace korvell::ofx {

/// The output panel (the output record's opacity): the total impact of the whole film look.
class OutputContext : public EffectContext {
public:
    OutputContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* owner);

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, double time) override;

private:
    OFX::DoubleParam* impact_ = nullptr;
};

} // namespace korvell::ofx
