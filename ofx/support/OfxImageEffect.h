#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/OfxActionArguments.h"
#include "ofx/support/OfxParamDescriptors.h"
#include "ofx/support/OfxParams.h"
#include "ofx/support/OfxPropertySet.h"
#include "ofx/support/OfxTextMaps.h"

#include <map>
#include <memory>
#include <string>

namespace OFX {

/// One clip as declared at describe time.
class ClipDescriptor {
public:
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

/// The properties common to every image the host hands over.
class ImageBase {
public:
    explicit ImageBase(OfxPropertySetHandle props);
    virtual ~ImageBase() = default;
    ImageBase(const ImageBase&) = delete;
    ImageBase& operator=(const ImageBase&) = delete;

    const PropertySet& getPropertySet() const { return _imageProps; }
    PixelComponentEnum getPixelComponents() const { return _pixelComponents; }
    int getPixelComponentCount() const { return _pixelComponentCount; }
    int getRowBytes() const { return _rowBytes; }
    int getPixelBytes() const { return _pixelBytes; }
    BitDepthEnum getPixelDepth() const { return _pixelDepth; }
    PreMultiplicationEnum getPreMultiplication() const { return _preMultiplication; }
    const OfxRectI& getRegionOfDefinition() const { return _regionOfDefinition; }
    const OfxRectI& getBounds() const { return _bounds; }
    double getPixelAspectRatio() const { return _pixelAspectRatio; }
    FieldEnum getField() const { return _field; }
    const std::string& getUniqueIdentifier() const { return _uniqueID; }
    const OfxPointD& getRenderScale() const { return _renderScale; }

protected:
    PropertySet _imageProps;
    PixelComponentEnum _pixelComponents = ePixelComponentNone;
    int _pixelComponentCount = 0;
    int _rowBytes = 0;
    int _pixelBytes = 0;
    BitDepthEnum _pixelDepth = eBitDepthNone;
    PreMultiplicationEnum _preMultiplication = eImageOpaque;
    OfxRectI _regionOfDefinition{0, 0, 0, 0};
    OfxRectI _bounds{0, 0, 0, 0};
    double _pixelAspectRatio = 0;
    FieldEnum _field = eFieldNone;
    std::string _uniqueID;
    OfxPointD _renderScale{0, 0};
};

/// An image with its pixels (host memory, or a cl_mem when the host renders with OpenCL);
/// gives the image back to the host when destroyed.
class Image : public ImageBase {
public:
    explicit Image(OfxPropertySetHandle props);
    ~Image() override;
    void* getPixelData() const { return _pixelData; }

private:
    void* _pixelData = nullptr;
};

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

/// The base of a plug-in instance: stores itself in the host's instance data at construction
/// and gets every instance action through its virtual operations.
class ImageEffect : public ParamSet {
public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    ~ImageEffect() override;

    OfxImageEffectHandle getHandle() const { return _effectHandle; }
    const PropertySet& getPropertySet() const { return _effectProps; }
    ContextEnum getContext() const { return _context; }

    /// The clip of that name, fetched from the host on first use and owned by the effect.
    Clip* fetchClip(const std::string& name);
    /// Sends `message` to the host as text (never as a format).
    Message::MessageReplyEnum sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                          const std::string& message);

    virtual void purgeCaches() {}
    virtual void syncPrivateData() {}
    virtual void render(const RenderArguments& args) = 0;
    virtual void beginSequenceRender(const BeginSequenceRenderArguments&) {}
    virtual void endSequenceRender(const EndSequenceRenderArguments&) {}
    virtual bool isIdentity(const IsIdentityArguments&, Clip*& /*identityClip*/, double& /*identityTime*/) {
        return false;
    }
    virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD& /*rod*/) { return false; }
    virtual void getRegionsOfInterest(const RegionsOfInterestArguments&, RegionOfInterestSetter&) {}
    virtual void getFramesNeeded(const FramesNeededArguments&, FramesNeededSetter&) {}
    virtual void getClipPreferences(ClipPreferencesSetter&) {}
    virtual void beginInstanceEdit() {}
    virtual void endInstanceEdit() {}
    virtual void beginInstanceChanged(InstanceChangeReason) {}
    virtual void changedParam(const InstanceChangedArgs&, const std::string& /*paramName*/) {}
    virtual void changedClip(const InstanceChangedArgs&, const std::string& /*clipName*/) {}
    virtual void endInstanceChanged(InstanceChangeReason) {}
    virtual bool getTimeDomain(OfxRangeD& /*range*/) { return false; }

private:
    OfxImageEffectHandle _effectHandle;
    PropertySet _effectProps;
    ContextEnum _context = eContextNone;
    std::map<std::string, std::unique_ptr<Clip>> _fetchedClips;
};

} // namespace OFX
