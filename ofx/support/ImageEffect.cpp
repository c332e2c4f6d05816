#include "ofx/support/ImageEffect.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"

namespace OFX {

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : _effectHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::imageEffectSuite().getPropertySet(handle, &props));
    _effectProps.propSetHandle(props);
    _effectProps.propSetPointer(kOfxPropInstanceData, this);
    try {
        _context = contextFromString(_effectProps.propGetString(kOfxImageEffectPropContext));
        OfxParamSetHandle params = nullptr;
        throwSuiteStatusException(Private::imageEffectSuite().getParamSet(handle, &params));
        setParamSetHandle(params);
    } catch (...) {
        // The host must not keep a pointer to an instance that was never made.
        _effectProps.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
        throw;
    }
}

ImageEffect::~ImageEffect() {
    try {
        _effectProps.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
    } catch (...) {
        // A host that lost the instance is not told twice; the destructor must finish.
    }
}

Clip* ImageEffect::fetchClip(const std::string& name) {
    if (const auto found = _fetchedClips.find(name); found != _fetchedClips.end()) return found->second.get();
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::imageEffectSuite().clipGetHandle(_effectHandle, name.c_str(), &clip, &props));
    return _fetchedClips.emplace(name, std::make_unique<Clip>(this, name, clip, props)).first->second.get();
}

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
