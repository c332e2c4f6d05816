/*
 * Clip methods that read the clip's host properties and fetch its images through the image effect
 * suite. A connected clip that reports no pixel depth or component type is logged as an error, but
 * the None value is still returned to the caller. Fetching treats kOfxStatFailed as "no image" and
 * returns null; any other failing status is thrown.
 */
#include "ofx/support/Clip.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/Log.h"

namespace OFX {

bool Clip::isConnected() const { return _clipProps.propGetInt(kOfxImageClipPropConnected) != 0; }

BitDepthEnum Clip::getPixelDepth() const {
    const BitDepthEnum depth = bitDepthFromString(_clipProps.propGetString(kOfxImageEffectPropPixelDepth));
    // A disconnected clip with no depth is expected, so only a connected one is logged.
    if (depth == eBitDepthNone && isConnected())
        Log::error(true, "Clip %s is connected and has no pixel depth.", _clipName.c_str());
    return depth;
}

PixelComponentEnum Clip::getPixelComponents() const {
    const PixelComponentEnum components =
        componentsFromString(_clipProps.propGetString(kOfxImageEffectPropComponents));
    if (components == ePixelComponentNone && isConnected())
        Log::error(true, "Clip %s is connected and has no pixel component type!", _clipName.c_str());
    return components;
}

std::unique_ptr<Image> Clip::fetchImage(double time) const {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::imageEffectSuite().clipGetImage(_clipHandle, time, nullptr, &props);
    // kOfxStatFailed is the host's "no image at this time" answer, so it yields null rather than
    // throwing.
    if (status == kOfxStatFailed) return nullptr;
    throwSuiteStatusException(status);
    try {
        return std::make_unique<Image>(props);
    } catch (...) {
        // The image object never existed, so hand the host's image back here.
        Private::imageEffectSuite().clipReleaseImage(props);
        throw;
    }
}

} // namespace OFX
