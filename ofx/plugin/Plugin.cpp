#include "ofx/plugin/Plugin.h"

#include "gpu/textures/TextureMemoryException.h"
#include "ofx/plugin/Processor.h"
#include "ofx/support/Clip.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/Log.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

namespace {

/// Tells the host why the frame failed; a host without messages must not hide the failure.
void report(Interaction& instance, const RenderFailure& failure) {
    OFX::Log::print(" *** Plugin::render error:  %s", failure.log_text.c_str());
    try {
        instance.sendMessage(OFX::Message::eMessageError, failure.message, failure.message);
    } catch (...) {
    }
}

} // namespace

RenderFailure render_failure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {e.what(), e.what()};
    } catch (...) {
        // Nothing to tell the host but that the frame failed; the log still says so.
        return {"unknown", ""};
    }
}

Plugin::Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, FeatureWords words)
    : Interaction(handle, std::move(user), identity::label, words) {}

bool is_renderable_window(const OFX::RenderArguments& args) {
    const int width = args.renderWindow.x2 - args.renderWindow.x1;
    const int height = args.renderWindow.y2 - args.renderWindow.y1;
    return !((width == 200 && height == 180) || (width == 550 && height == 500));
}

void Plugin::render(const OFX::RenderArguments& args) {
    // Every failure is reported to the host as a message and answered with a failing status:
    // the output image has not been written.
    try {
        OFX::Clip* output = output_clip();
        if (output && output->getPixelDepth() == OFX::eBitDepthFloat &&
            output->getPixelComponents() == OFX::ePixelComponentRGBA) {
            if (!is_renderable_window(args)) {
                // Thumbnails are not worth the look, but a real picture of that size must not come
                // back unwritten: the source goes through as it is.
                pass_source_through(*this, *source_clip(), *output, args);
                return;
            }
            const int width = args.renderWindow.x2 - args.renderWindow.x1;
            const int height = args.renderWindow.y2 - args.renderWindow.y1;
            Processor processor(*this, render_state(args, std::min(width, height)));
            processor.fetch(*source_clip(), *output, args);
            processor.process();
            return;
        }
        OFX::Log::print(" *** Plugin::render: %p", static_cast<void*>(output));
        if (output)
            OFX::Log::print(" *** Plugin::render: depth = %i, component = %i", static_cast<int>(output->getPixelDepth()),
                            static_cast<int>(output->getPixelComponents()));
        OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
    } catch (...) {
        report(*this, render_failure(std::current_exception()));
        throw;
    }
}

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
