#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Image.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <memory>
#include <string>

namespace OFX {

class ImageEffect;

/// One clip of an instance.
class Clip {
public:
    Clip(ImageEffect* effect, std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props)
        : _clipName(std::move(name)), _clipProps(props), _clipHandle(handle), _effect(effect) {}

    const std::string& name() const { return _clipName; }
    OfxImageClipHandle getHandle() const { return _clipHandle; }
    const PropertySet& getPropertySet() const { return _clipProps; }
    bool isConnected() const;
    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    /// The image at `time`, owned by the caller; null when the host has no image for it.
    std::unique_ptr<Image> fetchImage(double time) const;

private:
    std::string _clipName;
    PropertySet _clipProps;
    OfxImageClipHandle _clipHandle;
    ImageEffect* _effect;
};

} // namespace OFX
