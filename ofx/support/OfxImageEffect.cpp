/*
 * Holds the clip and effect descriptors used while describing, the image and clip wrappers used
 * while rendering, and the effect instance. Every host call goes through image_effect_suite, which
 * raises instead of handing back a missing suite. An Image reads all its properties once when
 * built and hands the host's image back when destroyed, and Clip::fetchImage returns it as the
 * sole owner. ImageEffect stores itself as the host's instance data for its lifetime and caches
 * each clip it fetches by name.
 */
#include "ofx/support/OfxImageEffect.h"

#include "ofx/support/OfxExceptions.h"
#include "ofx/support/OfxHostSuites.h"
#include "ofx/support/OfxLog.h"

namespace OFX {

namespace {

// The suite pointer is filled by the Load action. Before that, or if the host gave none, every
// helper here raises Exception::Suite with kOfxStatErrBadHandle.
OfxImageEffectSuiteV1& image_effect_suite() {
    auto* suite = Private::suites().imageEffect;
    if (!suite) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suite;
}

// Writes at the index equal to the current dimension, which is one past the last value: with two
// values already there, the text goes to index 2. A null text writes nothing.
void append_text(const PropertySet& props, const char* name, const char* text) {
    const int n = props.propGetDimension(name);
    if (text) props.propSetString(name, text, n);
}

// For properties that take the strings "true" and "false" instead of 0 or 1.
const char* true_false(bool flag) { return flag ? "true" : "false"; }

} // namespace

// Each supported component type takes its own call and lands after those added before it.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    append_text(_clipProps, kOfxImageEffectPropSupportedComponents, componentsToString(components));
}

void ClipDescriptor::setTemporalClipAccess(bool enabled) {
    _clipProps.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}

void ClipDescriptor::setSupportsTiles(bool enabled) {
    _clipProps.propSetInt(kOfxImageEffectPropSupportsTiles, enabled ? 1 : 0);
}

void ClipDescriptor::setIsMask(bool isMask) { _clipProps.propSetInt(kOfxImageClipPropIsMask, isMask ? 1 : 0); }

// Unlike ImageEffect, no instance data is written here, so a failing fetch needs no undoing and
// simply raises.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : _effectHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(image_effect_suite().getPropertySet(handle, &props));
    _effectProps.propSetHandle(props);
    OfxParamSetHandle params = nullptr;
    throwSuiteStatusException(image_effect_suite().getParamSet(handle, &params));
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

// Only indices up to the last non-zero number are written: (1, 0, 3, 0) sets 1, 0, 3 at indices 0
// to 2. An empty label leaves the label property unset.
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

void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    append_text(_effectProps, kOfxImageEffectPropSupportedContexts, contextToString(context));
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    append_text(_effectProps, kOfxImageEffectPropSupportedPixelDepths, bitDepthToString(depth));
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

// Nothing is written when the safety value has no text.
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

// Any earlier descriptor is deleted. The entry point is published only when the host description
// has been read, says overlays are supported and the entry is not null.
void ImageEffectDescriptor::setOverlayInteractDescriptor(OverlayInteractDescriptor* descriptor) {
    _overlayDescriptor.reset(descriptor);
    const auto* host = getImageEffectHostDescription();
    if (descriptor && host && host->supportsOverlays && descriptor->getMainEntry())
        _effectProps.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1,
                                    reinterpret_cast<void*>(descriptor->getMainEntry()));
}

// A repeated name returns the cached descriptor and makes no host call.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    if (const auto found = _definedClips.find(name); found != _definedClips.end()) return found->second.get();
    OfxPropertySetHandle props = nullptr;
    image_effect_suite().clipDefine(_effectHandle, name.c_str(), &props);
    auto* clip = _definedClips.emplace(name, std::make_unique<ClipDescriptor>(name, props)).first->second.get();
    // Each map is keyed by clip name, and the value is the prefix followed by the name. For
    // example, a clip "Source" maps to kOfxImageClipPropComponentsPrefix + "Source" here.
    _clipComponentsPropNames[name] = kOfxImageClipPropComponentsPrefix + name;
    _clipDepthPropNames[name] = kOfxImageClipPropDepthPrefix + name;
    _clipPARPropNames[name] = kOfxImageClipPropPARPrefix + name;
    _clipROIPropNames[name] = kOfxImageClipPropRoIPrefix + name;
    _clipFrameRangePropNames[name] = kOfxImageClipPropFrameRangePrefix + name;
    _clipColourspacePropNames[name] = kOfxImageClipPropPreferredColourspacesPrefix + name;
    return clip;
}

// Every field is read from the host once here, so a property that changes later is not seen
// through this object. Bytes per pixel are the component count times the bytes per component: 4
// components of 2 bytes give 8.
ImageBase::ImageBase(OfxPropertySetHandle props) : _imageProps(props) {
    _rowBytes = _imageProps.propGetInt(kOfxImagePropRowBytes);
    _pixelAspectRatio = _imageProps.propGetDouble(kOfxImagePropPixelAspectRatio);
    _pixelComponents = componentsFromString(_imageProps.propGetString(kOfxImageEffectPropComponents));
    _pixelComponentCount = componentCount(_pixelComponents);
    _pixelDepth = bitDepthFromString(_imageProps.propGetString(kOfxImageEffectPropPixelDepth));
    _pixelBytes = _pixelComponentCount * bytesPerComponent(_pixelDepth);
    _preMultiplication = premultiplicationFromString(_imageProps.propGetString(kOfxImageEffectPropPreMultiplication));
    // Indices 0 to 3 fill x1, y1, x2, y2 in that order, and the same holds for the bounds below.
    _regionOfDefinition = {_imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 0),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 1),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 2),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 3)};
    _bounds = {_imageProps.propGetInt(kOfxImagePropBounds, 0), _imageProps.propGetInt(kOfxImagePropBounds, 1),
               _imageProps.propGetInt(kOfxImagePropBounds, 2), _imageProps.propGetInt(kOfxImagePropBounds, 3)};
    // Any text other than the three field names, including an empty one, counts as eFieldNone.
    const std::string field = _imageProps.propGetString(kOfxImagePropField);
    if (field == kOfxImageFieldBoth) _field = eFieldBoth;
    else if (field == kOfxImageFieldLower) _field = eFieldLower;
    else if (field == kOfxImageFieldUpper) _field = eFieldUpper;
    else _field = eFieldNone;
    _uniqueID = _imageProps.propGetString(kOfxImagePropUniqueIdentifier);
    _renderScale = {_imageProps.propGetDouble(kOfxImageEffectPropRenderScale, 0),
                    _imageProps.propGetDouble(kOfxImageEffectPropRenderScale, 1)};
}

// The pixel pointer is read once, when the image is built.
Image::Image(OfxPropertySetHandle props) : ImageBase(props) {
    _pixelData = _imageProps.propGetPointer(kOfxImagePropData);
}

// Each Image hands its host image back on destruction. Without an image effect suite, nothing is
// released.
Image::~Image() {
    if (auto* suite = Private::suites().imageEffect) suite->clipReleaseImage(_imageProps.propSetHandle());
}

bool Clip::isConnected() const { return _clipProps.propGetInt(kOfxImageClipPropConnected) != 0; }

// A missing depth is logged only when the clip is connected; eBitDepthNone is returned in both
// cases.
BitDepthEnum Clip::getPixelDepth() const {
    const BitDepthEnum depth = bitDepthFromString(_clipProps.propGetString(kOfxImageEffectPropPixelDepth));
    if (depth == eBitDepthNone && isConnected())
        Log::error(true, "Clip %s is connected and has no pixel depth.", _clipName.c_str());
    return depth;
}

// Same rule as getPixelDepth: ePixelComponentNone is returned either way, and logged only for a
// connected clip.
PixelComponentEnum Clip::getPixelComponents() const {
    const PixelComponentEnum components =
        componentsFromString(_clipProps.propGetString(kOfxImageEffectPropComponents));
    if (components == ePixelComponentNone && isConnected())
        Log::error(true, "Clip %s is connected and has no pixel component type!", _clipName.c_str());
    return components;
}

// kOfxStatFailed is taken as no image at that time and returns null, while any other failing
// status raises. On success the caller owns the image, and destroying it releases it.
std::unique_ptr<Image> Clip::fetchImage(double time) const {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = image_effect_suite().clipGetImage(_clipHandle, time, nullptr, &props);
    if (status == kOfxStatFailed) return nullptr;
    throwSuiteStatusException(status);
    try {
        return std::make_unique<Image>(props);
    } catch (...) {
        // The image object never existed, so hand the host's image back here.
        image_effect_suite().clipReleaseImage(props);
        throw;
    }
}

// The instance pointer is written as soon as the property set is bound. If reading the context or
// fetching the parameter set then raises, the catch clears it before passing the exception on.
ImageEffect::ImageEffect(OfxImageEffectHandle handle) : _effectHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(image_effect_suite().getPropertySet(handle, &props));
    _effectProps.propSetHandle(props);
    _effectProps.propSetPointer(kOfxPropInstanceData, this);
    try {
        _context = contextFromString(_effectProps.propGetString(kOfxImageEffectPropContext));
        OfxParamSetHandle params = nullptr;
        throwSuiteStatusException(image_effect_suite().getParamSet(handle, &params));
        setParamSetHandle(params);
    } catch (...) {
        // The host must not keep a pointer to an instance that was never made.
        _effectProps.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
        throw;
    }
}

// Clears the pointer the constructor stored, so the host holds no pointer to a destroyed instance.
// A failure here is swallowed.
ImageEffect::~ImageEffect() {
    try {
        _effectProps.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
    } catch (...) {
        // A host that lost the instance is not told twice; the destructor must finish.
    }
}

// A name fetched before returns the cached clip. Clips live in a std::map of unique_ptr, so a
// returned pointer stays valid for the life of the effect.
Clip* ImageEffect::fetchClip(const std::string& name) {
    if (const auto found = _fetchedClips.find(name); found != _fetchedClips.end()) return found->second.get();
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(image_effect_suite().clipGetHandle(_effectHandle, name.c_str(), &clip, &props));
    return _fetchedClips.emplace(name, std::make_unique<Clip>(this, name, clip, props)).first->second.get();
}

// Raises when the host gave no message suite. A message type without text is sent as an empty
// type, and the host's status is turned into a reply.
Message::MessageReplyEnum ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message) {
    auto* suite = Private::suites().message;
    if (!suite || !suite->message) throwHostMissingSuiteException("message");
    const char* typeText = messageTypeToString(type);
    // The text goes as data: a '%' in a file name must not be read as a conversion by the host.
    const OfxStatus status = suite->message(_effectHandle, typeText ? typeText : "", id.c_str(), "%s", message.c_str());
    return messageReplyFromStatus(status);
}

} // namespace OFX
