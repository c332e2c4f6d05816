/*
 * Fills an effect's description for the host. The constructor binds the effect's property set and
 * parameter set, both fetched through the image effect suite. The setters write single properties
 * or add to multi-valued ones. defineClip asks the host for a clip once per name, caches its
 * ClipDescriptor and records six property names for it, each a fixed prefix followed by the clip
 * name, which the getters hand out. The overlay descriptor given to setOverlayInteractDescriptor
 * is owned here.
 */
#include "ofx/support/ImageEffectDescriptor.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffectHostDescription.h"

namespace OFX {

namespace {

// Some properties take the strings "true" and "false" rather than the integers 0 and 1 that the
// other boolean setters write.
const char* true_false(bool flag) { return flag ? "true" : "false"; }

} // namespace

// A failing status from either fetch is raised. The property set is bound before the parameter set
// is asked for.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : _effectHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::imageEffectSuite().getPropertySet(handle, &props));
    _effectProps.propSetHandle(props);
    OfxParamSetHandle params = nullptr;
    throwSuiteStatusException(Private::imageEffectSuite().getParamSet(handle, &params));
    setParamSetHandle(params);
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) { _effectProps.propSetString(kOfxPropLabel, label); }

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    _effectProps.propSetString(kOfxPropLabel, label);
    _effectProps.propSetString(kOfxPropShortLabel, shortLabel, 0, false);
    _effectProps.propSetString(kOfxPropLongLabel, longLabel, 0, false);
}

// Trailing zeros are not written: (2, 1, 0, 0) sets indices 0 and 1, (2, 0, 0, 5) sets all four as
// 2, 0, 0, 5, and (3, 0, 0, 0) sets only index 0. An empty label is not written.
void ImageEffectDescriptor::setVersion(int major, int minor, int micro, int build, const std::string& versionLabel) {
    _effectProps.propSetInt(kOfxPropVersion, major, 0, false);
    if (minor || micro || build) _effectProps.propSetInt(kOfxPropVersion, minor, 1, false);
    if (micro || build) _effectProps.propSetInt(kOfxPropVersion, micro, 2, false);
    if (build) _effectProps.propSetInt(kOfxPropVersion, build, 3, false);
    if (!versionLabel.empty()) _effectProps.propSetString(kOfxPropVersionLabel, versionLabel, 0, false);
}

void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    _effectProps.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}

void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    _effectProps.propSetString(kOfxPropPluginDescription, description, 0, false);
}

// Each supported context takes its own call, and contextToString gives the text that is added.
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    Private::appendString(_effectProps, kOfxImageEffectPropSupportedContexts, contextToString(context));
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    Private::appendString(_effectProps, kOfxImageEffectPropSupportedPixelDepths, bitDepthToString(depth));
}

void ImageEffectDescriptor::setSingleInstance(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPluginPropSingleInstance, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setHostFrameThreading(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultiResolution(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPropSupportsMultiResolution, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsTiles(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPropSupportsTiles, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setTemporalClipAccess(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setRenderTwiceAlways(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool enabled) {
    _effectProps.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, enabled ? 1 : 0);
}

// A safety value with no text leaves the property as it was.
void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
    if (const char* text = renderSafetyToString(safety))
        _effectProps.propSetString(kOfxImageEffectPluginRenderThreadSafety, text);
}

void ImageEffectDescriptor::setSupportsOpenCLRender(bool enabled) {
    _effectProps.propSetString(kOfxImageEffectPropOpenCLRenderSupported, true_false(enabled));
}

void ImageEffectDescriptor::setNoSpatialAwareness(bool enabled) {
    _effectProps.propSetString(kOfxImageEffectPropNoSpatialAwareness, true_false(enabled));
}

// The previous overlay descriptor is deleted, and this one is owned from here on. Its entry point
// is published only when the host description has been read, the host supports overlays and the
// entry is not null. Otherwise the descriptor is kept but the host is not told.
void ImageEffectDescriptor::setOverlayInteractDescriptor(OverlayInteractDescriptor* descriptor) {
    _overlayDescriptor.reset(descriptor);
    const auto* host = getImageEffectHostDescription();
    if (descriptor && host && host->supportsOverlays && descriptor->getMainEntry())
        _effectProps.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1,
                                    reinterpret_cast<void*>(descriptor->getMainEntry()));
}

// A name already defined returns the cached descriptor without calling the host again, so the name
// maps below are written once per clip.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    if (const auto found = _definedClips.find(name); found != _definedClips.end()) return found->second.get();
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::imageEffectSuite().clipDefine(_effectHandle, name.c_str(), &props);
    // Without a property set, describing the clip would hand the host a null handle. A host that
    // answers a failure but still gives the set is used as before.
    if (!props) throwSuiteStatusException(status == kOfxStatOK ? kOfxStatErrBadHandle : status);
    auto* clip = _definedClips.emplace(name, std::make_unique<ClipDescriptor>(name, props)).first->second.get();
    // For a clip named "Source", each map gets the key "Source" and the value of its prefix
    // followed by "Source".
    _clipComponentsPropNames[name] = kOfxImageClipPropComponentsPrefix + name;
    _clipDepthPropNames[name] = kOfxImageClipPropDepthPrefix + name;
    _clipPARPropNames[name] = kOfxImageClipPropPARPrefix + name;
    _clipROIPropNames[name] = kOfxImageClipPropRoIPrefix + name;
    _clipFrameRangePropNames[name] = kOfxImageClipPropFrameRangePrefix + name;
    _clipColourspacePropNames[name] = kOfxImageClipPropPreferredColourspacesPrefix + name;
    return clip;
}

} // namespace OFX
