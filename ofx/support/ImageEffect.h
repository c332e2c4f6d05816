#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/ActionArguments.h"
#include "ofx/support/Clip.h"
#include "ofx/support/ParamSet.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <map>
#include <memory>
#include <string>

namespace OFX {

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
