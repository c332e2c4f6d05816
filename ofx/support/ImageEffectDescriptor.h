#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/ClipDescriptor.h"
#include "ofx/support/ParamSetDescriptor.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <map>
#include <memory>
#include <string>

namespace OFX {

/// Overlay interacts are not used by this plug-in; the type exists for the descriptor's slot.
class OverlayInteractDescriptor {
public:
    virtual ~OverlayInteractDescriptor() = default;
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

/// What the Describe and Describe-in-context actions fill: the effect's properties, its clips
/// and (through the base) its parameters.
class ImageEffectDescriptor : public ParamSetDescriptor {
public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    ~ImageEffectDescriptor() override;

    OfxImageEffectHandle getHandle() const { return _effectHandle; }
    const PropertySet& getPropertySet() const { return _effectProps; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    /// Writes only the indices that carry information: minor when any later number is set, etc.
    void setVersion(int major, int minor, int micro, int build, const std::string& versionLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);
    void setSingleInstance(bool enabled);
    void setHostFrameThreading(bool enabled);
    void setSupportsMultiResolution(bool enabled);
    void setSupportsTiles(bool enabled);
    void setTemporalClipAccess(bool enabled);
    void setRenderTwiceAlways(bool enabled);
    void setSupportsMultipleClipPARs(bool enabled);
    void setRenderThreadSafety(RenderSafetyEnum safety);
    void setSupportsOpenCLRender(bool enabled);
    void setNoSpatialAwareness(bool enabled);
    virtual void setOverlayInteractDescriptor(OverlayInteractDescriptor* descriptor);

    /// The clip of that name, defined with the host on first use.
    ClipDescriptor* defineClip(const std::string& name);

    const std::map<std::string, std::string>& getClipComponentPropNames() const { return _clipComponentsPropNames; }
    const std::map<std::string, std::string>& getClipDepthPropNames() const { return _clipDepthPropNames; }
    const std::map<std::string, std::string>& getClipPARPropNames() const { return _clipPARPropNames; }
    const std::map<std::string, std::string>& getClipROIPropNames() const { return _clipROIPropNames; }
    const std::map<std::string, std::string>& getClipFrameRangePropNames() const { return _clipFrameRangePropNames; }
    const std::map<std::string, std::string>& getClipColourspacePropNames() const { return _clipColourspacePropNames; }

private:
    OfxImageEffectHandle _effectHandle;
    PropertySet _effectProps;
    std::map<std::string, std::unique_ptr<ClipDescriptor>> _definedClips;
    std::map<std::string, std::string> _clipComponentsPropNames;
    std::map<std::string, std::string> _clipDepthPropNames;
    std::map<std::string, std::string> _clipPARPropNames;
    std::map<std::string, std::string> _clipROIPropNames;
    std::map<std::string, std::string> _clipFrameRangePropNames;
    std::map<std::string, std::string> _clipColourspacePropNames;
    std::unique_ptr<OverlayInteractDescriptor> _overlayDescriptor;
};

} // namespace OFX
