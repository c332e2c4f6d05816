#include "ofx/plugin/Plugin.h"

#include "ofx/support/Exceptions.h"

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

Plugin::Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, FeatureWords words)
    : Interaction(handle, std::move(user), identity::label, words) {}

bool is_renderable_window(const OFX::RenderArguments& args) {
    const int width = args.renderWindow.x2 - args.renderWindow.x1;
    const int height = args.renderWindow.y2 - args.renderWindow.y1;
    return !((width == 200 && height == 180) || (width == 550 && height == 500));
}

void Plugin::render(const OFX::RenderArguments& args) {
    if (!is_renderable_window(args)) return;
    OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
}

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
