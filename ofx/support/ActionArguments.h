/*
 * Plain value structs that the dispatcher fills from the host's inArgs, one per action, each
 * starting from zeroes, null pointers or fixed defaults so that fields left unread hold known
 * values. The abstract setters are how an instance answers the regions-of-interest and
 * frames-needed queries: the dispatcher passes an implementation that writes into outArgs. The
 * clip-preferences setter carries the descriptor's name maps by reference, so the descriptor has
 * to outlive it.
 */
#pragma once

#include "ofx/api/OfxCore.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <map>
#include <string>
#include <vector>

namespace OFX {

class Clip;

/// The arguments of each action, read from the host's inArgs before the instance is called.
struct RenderArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
    // Holds x1, y1, x2, y2 in that order, read from indices 0 to 3 of the host's render window
    // property.
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
    bool isEnabledOpenCLRender = false;
    // Stays null when the host lends no OpenCL queue. The CUDA and Metal pointers below behave the
    // same way.
    void* pOpenCLCmdQ = nullptr;
    bool isEnabledCudaRender = false;
    void* pCudaStream = nullptr;
    bool isEnabledMetalRender = false;
    void* pMetalCmdQ = nullptr;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
    bool renderQualityDraft = false;
};

// The same time, scale, window and field reads as a render, without any of the GPU fields.
struct IsIdentityArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
};

struct BeginSequenceRenderArguments {
    // Holds min then max, taken from indices 0 and 1 of the frame range property.
    OfxRangeD frameRange{0, 0};
    double frameStep = 0;
    OfxPointD renderScale{0, 0};
    bool isEnabledOpenCLRender = false;
    bool isEnabledCudaRender = false;
    bool isEnabledMetalRender = false;
    void* pOpenCLCmdQ = nullptr;
    void* pMetalCmdQ = nullptr;
    void* pCudaStream = nullptr;
    bool isInteractive = false;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
};

struct EndSequenceRenderArguments {
    OfxPointD renderScale{0, 0};
    bool isEnabledOpenCLRender = false;
    bool isEnabledCudaRender = false;
    bool isEnabledMetalRender = false;
    void* pOpenCLCmdQ = nullptr;
    void* pMetalCmdQ = nullptr;
    void* pCudaStream = nullptr;
    bool isInteractive = false;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
};

struct RegionOfDefinitionArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
};

struct RegionsOfInterestArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
    OfxRectD regionOfInterest{0, 0, 0, 0};
};

struct FramesNeededArguments {
    double time = 0;
};

struct InstanceChangedArgs {
    // Overwritten by the dispatcher from the change-reason text before the instance sees it.
    InstanceChangeReason reason = eChangeUserEdit;
    double time = 0;
    OfxPointD renderScale{0, 0};
};

/// Where an instance states the region it needs of each input clip.
class RegionOfInterestSetter {
public:
    virtual ~RegionOfInterestSetter() = default;
    // The dispatcher's implementation looks the clip's name up in the descriptor's ROI property
    // names. A clip with no entry there throws PropertyUnknownToHost.
    virtual void setRegionOfInterest(const Clip& clip, const OfxRectD& roi) = 0;
};

/// Where an instance states the frames it needs of each input clip.
class FramesNeededSetter {
public:
    virtual ~FramesNeededSetter() = default;
    // May be called more than once for one clip. The dispatcher's implementation appends each
    // range rather than replacing the earlier ones.
    virtual void setFramesNeeded(const Clip& clip, const OfxRangeD& range) = 0;
};

/// Where an instance states its clip preferences; nothing in this plug-in sets any.
class ClipPreferencesSetter {
public:
    // outArgs is kept as a PropertySet wrapper, while the four maps are only referenced. The maps
    // belong to the instance's descriptor and must stay alive for as long as the setter does.
    ClipPreferencesSetter(const PropertySet& outArgs, const std::map<std::string, std::string>& depthNames,
                          const std::map<std::string, std::string>& componentNames,
                          const std::map<std::string, std::string>& parNames,
                          const std::map<std::string, std::string>& colourspaceNames)
        : outArgs_(outArgs), depthNames_(depthNames), componentNames_(componentNames), parNames_(parNames),
          colourspaceNames_(colourspaceNames) {}
    // doneSomething_ starts false and no member here sets it, so the clip-preferences action
    // always answers kOfxStatReplyDefault.
    bool didSomething() const { return doneSomething_; }

private:
    PropertySet outArgs_;
    const std::map<std::string, std::string>& depthNames_;
    const std::map<std::string, std::string>& componentNames_;
    const std::map<std::string, std::string>& parNames_;
    const std::map<std::string, std::string>& colourspaceNames_;
    bool doneSomething_ = false;
};

} // namespace OFX
