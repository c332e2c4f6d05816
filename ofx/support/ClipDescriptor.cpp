/*
 * Describe-time setters that write straight into the clip's property set: booleans become 1 or 0,
 * and components are appended by their text name so that repeated calls build a list.
 */
#include "ofx/support/ClipDescriptor.h"

#include "ofx/api/OfxImageEffect.h"

namespace OFX {

void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    // Each call adds one more entry; calling twice with the same component adds it twice.
    Private::appendString(_clipProps, kOfxImageEffectPropSupportedComponents, componentsToString(components));
}

void ClipDescriptor::setTemporalClipAccess(bool enabled) {
    _clipProps.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}

void ClipDescriptor::setSupportsTiles(bool enabled) {
    _clipProps.propSetInt(kOfxImageEffectPropSupportsTiles, enabled ? 1 : 0);
}

void ClipDescriptor::setIsMask(bool isMask) { _clipProps.propSetInt(kOfxImageClipPropIsMask, isMask ? 1 : 0); }

} // namespace OFX
