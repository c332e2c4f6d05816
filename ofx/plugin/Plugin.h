#pragma once

#include "ofx/plugin/Interaction.h"
#include "ofx/plugin/PluginIdentity.h"

#include <exception>
#include <string>

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

/// This build's instance: the Interaction with the build's label and feature words, and the
/// render action.
class Plugin : public Interaction {
public:
    Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user,
           FeatureWords words = identity::build_features);

    void render(const OFX::RenderArguments& args) override;
};

/// What a failed render writes on the OFX log and sends the host as an error message (identifier
/// and text): the exception's text, or "unknown" on the log and an empty message for an exception
/// that is no std::exception.
struct RenderFailure {
    std::string log_text;
    std::string message;
};
RenderFailure render_failure(const std::exception_ptr& error);

/// False exactly for render windows of 200 x 180 and 550 x 500 pixels (the sizes of hosts'
/// thumbnails): the source goes to the output as it is, without the look.
bool is_renderable_window(const OFX::RenderArguments& args);

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
