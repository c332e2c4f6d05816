/*
 * Pairs a clip name with the host's property set handle during describe. Every setter writes
 * directly to the host, so the object caches nothing.
 */
#pragma once

#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <string>

namespace OFX {

/// One clip as declared at describe time.
class ClipDescriptor {
public:
    // The property set handle belongs to the host; the wrapper only keeps it.
    ClipDescriptor(std::string name, OfxPropertySetHandle props) : _clipName(std::move(name)), _clipProps(props) {}
    const std::string& getName() const { return _clipName; }
    const PropertySet& getPropertySet() const { return _clipProps; }

    void addSupportedComponent(PixelComponentEnum components);
    void setTemporalClipAccess(bool enabled);
    void setSupportsTiles(bool enabled);
    void setIsMask(bool isMask);

private:
    std::string _clipName;
    PropertySet _clipProps;
};

} // namespace OFX
