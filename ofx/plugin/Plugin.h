#pragma once

#include "ofx/plugin/Interaction.h"
#include "ofx/plugin/PluginIdentity.h"

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

/// This build's instance: the Interaction with the build's label and feature words, and the
/// render action.
class Plugin : public Interaction {
public:
    Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user,
           FeatureWords words = identity::build_features);

    void render(const OFX::RenderArguments& args) override;
};

/// False exactly for render windows of 200 x 180 and 550 x 500 pixels, which are not rendered.
bool is_renderable_window(const OFX::RenderArguments& args);

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
