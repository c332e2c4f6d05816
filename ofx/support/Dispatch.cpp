// The module's door: the two exported entry points, the plug-in records handed to the host and
// the action dispatcher, the one place where exceptions become OpenFX statuses.
#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "ofx/support/PluginFactory.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

namespace OFX {

namespace {

// Pairs a factory with the record handed to the host for it. The record is owned by the registry's
// records vector.
struct factory_entry {
    PluginFactory* factory = nullptr;
    OfxPlugin* record = nullptr;
};

/// Everything the entry points keep for the life of the module. Changed only by the exports and
/// the Load, Unload, Describe and Describe-in-context actions, which hosts never run alongside
/// instance actions.
struct plugin_registry {
    // Filled by Plugin::getPluginIDs on the first build. Its order sets the index of each record.
    PluginFactoryArray factories;
    /// Records stay allocated for the life of the module: a host may keep pointers to them
    /// across an Unload and call their entries again.
    std::vector<std::unique_ptr<OfxPlugin>> records;
    // Keyed by the factory's UID, and used by dispatchAction to route every action. A second
    // factory with the same UID would replace the first entry.
    std::map<std::string, factory_entry> byUID;
    // Set once the list is built, so later calls to the exports do not register the factories
    // again.
    bool built = false;
    // Maps a UID to a context to a descriptor; the plain Describe is stored under eContextNone.
    // Unload erases a UID's whole inner map.
    std::map<std::string, std::map<int, std::unique_ptr<ImageEffectDescriptor>>> descriptors;
};

// A function-local static, built on first use by whichever export or action touches it first.
plugin_registry& registry() {
    static plugin_registry instance;
    return instance;
}

void setHost(OfxHost* host) { Private::setHost(host); }

// Fills the host-facing record from the factory. setHost is shared by every record and mainEntry
// comes from the factory.
std::unique_ptr<OfxPlugin> make_record(const PluginFactory& factory) {
    auto record = std::make_unique<OfxPlugin>();
    record->pluginApi = kOfxImageEffectPluginApi;
    record->apiVersion = kOfxImageEffectPluginApiVersion;
    record->pluginIdentifier = factory.getID().c_str();
    record->pluginVersionMajor = factory.getMajorVersion();
    record->pluginVersionMinor = factory.getMinorVersion();
    record->setHost = &setHost;
    record->mainEntry = factory.getMainEntry();
    return record;
}

// Only an empty records vector is resized, and a slot that already holds a record is kept, so
// records that already exist keep their addresses. With two factories, records gets two slots and
// byUID two entries.
void build_plugin_list() {
    auto& reg = registry();
    if (reg.built) return;
    Plugin::getPluginIDs(reg.factories);
    if (reg.records.empty()) reg.records.resize(reg.factories.size());
    for (std::size_t i = 0; i < reg.factories.size(); ++i) {
        PluginFactory* factory = reg.factories[i];
        if (!reg.records[i]) reg.records[i] = make_record(*factory);
        reg.byUID[factory->getUID()] = {factory, reg.records[i].get()};
    }
    reg.built = true;
}

// Returns null when the UID was never described or its map has no entry for this context.
ImageEffectDescriptor* find_descriptor(const std::string& uid, ContextEnum context) {
    auto& reg = registry();
    const auto plugin = reg.descriptors.find(uid);
    if (plugin == reg.descriptors.end()) return nullptr;
    const auto found = plugin->second.find(context);
    return found == plugin->second.end() ? nullptr : found->second.get();
}

void store_descriptor(const std::string& uid, int context, std::unique_ptr<ImageEffectDescriptor> descriptor) {
    // Replacing frees the descriptor of an earlier Describe of the same context.
    registry().descriptors[uid][context] = std::move(descriptor);
}

// Each flag says whether the host is expected to pass null for that argument. An unexpected
// non-null value only warns, while a missing required handle logs and throws kOfxStatErrBadHandle
// after all six checks have run. Render passes false, false, true: the handle and inArgs are
// required, and outArgs is expected to be null.
void checkActionArguments(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                          OfxPropertySetHandle outArgs, bool handleNull, bool inArgsNull, bool outArgsNull) {
    Log::warning(handleNull && handle, "Handle passed to '%s' is not null.", action);
    Log::error(!handleNull && !handle, "'Handle passed to '%s' is null.", action);
    Log::warning(inArgsNull && inArgs, "'inArgs' Handle passed to '%s' is not null.", action);
    Log::error(!inArgsNull && !inArgs, "'inArgs' handle passed to '%s' is null.", action);
    Log::warning(outArgsNull && outArgs, "'outArgs' Handle passed to '%s' is not null.", action);
    Log::error(!outArgsNull && !outArgs, "'outArgs' handle passed to '%s' is null.", action);
    if ((!handleNull && !handle) || (!inArgsNull && !inArgs) || (!outArgsNull && !outArgs))
        throwSuiteStatusException(kOfxStatErrBadHandle);
}

// A missing image effect suite answers "bad handle". Any other failing status from getPropertySet
// is thrown by throwSuiteStatusException.
PropertySet effect_properties(OfxImageEffectHandle handle) {
    OfxPropertySetHandle props = nullptr;
    auto* suite = Private::suites().imageEffect;
    if (!suite) throw Exception::Suite(kOfxStatErrBadHandle);
    throwSuiteStatusException(suite->getPropertySet(handle, &props));
    return PropertySet(props);
}

// Reads the instance pointer stored in the effect's kOfxPropInstanceData. A null pointer is logged
// and still returned, and requireInstance turns it into a thrown status.
ImageEffect* instanceFromHandle(OfxImageEffectHandle handle) {
    auto* instance = static_cast<ImageEffect*>(effect_properties(handle).propGetPointer(kOfxPropInstanceData));
    Log::error(!instance, "Instance data handle in effect instance properties is NULL!");
    return instance;
}

/// The instance of an instance action; a handle without one answers "bad handle".
ImageEffect& requireInstance(OfxImageEffectHandle handle) {
    ImageEffect* instance = instanceFromHandle(handle);
    if (!instance) throw Exception::Suite(kOfxStatErrBadHandle);
    return *instance;
}

// An unknown field text is logged and becomes eFieldNone instead of failing the action.
FieldEnum read_field(const PropertySet& args) {
    const std::string text = args.propGetString(kOfxImageEffectPropFieldToRender);
    try {
        return fieldFromString(text);
    } catch (const std::invalid_argument&) {
        Log::error(true, "Unknown field to render '%s'", text.c_str());
        return eFieldNone;
    }
}

// Index 0 of the property is the x scale and index 1 is the y scale.
OfxPointD read_scale(const PropertySet& args) {
    return {args.propGetDouble(kOfxImageEffectPropRenderScale, 0), args.propGetDouble(kOfxImageEffectPropRenderScale, 1)};
}

// Indices 0 to 3 of the property map to x1, y1, x2, y2.
OfxRectI read_window(const PropertySet& args) {
    return {args.propGetInt(kOfxImageEffectPropRenderWindow, 0), args.propGetInt(kOfxImageEffectPropRenderWindow, 1),
            args.propGetInt(kOfxImageEffectPropRenderWindow, 2), args.propGetInt(kOfxImageEffectPropRenderWindow, 3)};
}

bool optional_flag(const PropertySet& args, const char* name) { return args.propGetInt(name, 0, false) != 0; }

void* optional_pointer(const PropertySet& args, const char* name) { return args.propGetPointer(name, 0, false); }

// Time, scale, window and field are read through the plain getters. The GPU and status properties
// go through optional_flag and optional_pointer, which pass false as the extra argument to the
// property getters.
void renderAction(OfxImageEffectHandle handle, const PropertySet& inArgs) {
    ImageEffect& instance = requireInstance(handle);
    RenderArguments args;
    args.time = inArgs.propGetDouble(kOfxPropTime);
    args.renderScale = read_scale(inArgs);
    args.renderWindow = read_window(inArgs);
    args.fieldToRender = read_field(inArgs);
    args.isEnabledOpenCLRender = optional_flag(inArgs, kOfxImageEffectPropOpenCLEnabled);
    args.pOpenCLCmdQ = optional_pointer(inArgs, kOfxImageEffectPropOpenCLCommandQueue);
    args.isEnabledCudaRender = optional_flag(inArgs, kOfxImageEffectPropCudaEnabled);
    args.pCudaStream = optional_pointer(inArgs, kOfxImageEffectPropCudaStream);
    args.isEnabledMetalRender = optional_flag(inArgs, kOfxImageEffectPropMetalEnabled);
    args.pMetalCmdQ = optional_pointer(inArgs, kOfxImageEffectPropMetalCommandQueue);
    args.sequentialRenderStatus = optional_flag(inArgs, kOfxImageEffectPropSequentialRenderStatus);
    args.interactiveRenderStatus = optional_flag(inArgs, kOfxImageEffectPropInteractiveRenderStatus);
    args.renderQualityDraft = optional_flag(inArgs, kOfxImageEffectPropRenderQualityDraft);
    instance.render(args);
}

// Shared by the begin and end sequence actions, whose argument structs use the same member names.
// isInteractive is read with the plain getter, unlike the flags around it.
template <typename Arguments>
void read_sequence_gpu(const PropertySet& inArgs, Arguments& args) {
    args.renderScale = read_scale(inArgs);
    args.isEnabledOpenCLRender = optional_flag(inArgs, kOfxImageEffectPropOpenCLEnabled);
    args.isEnabledCudaRender = optional_flag(inArgs, kOfxImageEffectPropCudaEnabled);
    args.isEnabledMetalRender = optional_flag(inArgs, kOfxImageEffectPropMetalEnabled);
    args.pOpenCLCmdQ = optional_pointer(inArgs, kOfxImageEffectPropOpenCLCommandQueue);
    args.pMetalCmdQ = optional_pointer(inArgs, kOfxImageEffectPropMetalCommandQueue);
    args.pCudaStream = optional_pointer(inArgs, kOfxImageEffectPropCudaStream);
    args.isInteractive = inArgs.propGetInt(kOfxPropIsInteractive) != 0;
    args.sequentialRenderStatus = optional_flag(inArgs, kOfxImageEffectPropSequentialRenderStatus);
    args.interactiveRenderStatus = optional_flag(inArgs, kOfxImageEffectPropInteractiveRenderStatus);
}

void beginSequenceRenderAction(OfxImageEffectHandle handle, const PropertySet& inArgs) {
    ImageEffect& instance = requireInstance(handle);
    BeginSequenceRenderArguments args;
    args.frameRange = {inArgs.propGetDouble(kOfxImageEffectPropFrameRange, 0),
                       inArgs.propGetDouble(kOfxImageEffectPropFrameRange, 1)};
    args.frameStep = inArgs.propGetDouble(kOfxImageEffectPropFrameStep);
    read_sequence_gpu(inArgs, args);
    instance.beginSequenceRender(args);
}

void endSequenceRenderAction(OfxImageEffectHandle handle, const PropertySet& inArgs) {
    ImageEffect& instance = requireInstance(handle);
    EndSequenceRenderArguments args;
    read_sequence_gpu(inArgs, args);
    instance.endSequenceRender(args);
}

// identityTime starts at the render time, so an instance that names a clip but leaves the time
// unchanged passes the frame through at the same time. A false answer, or a true one with no clip,
// returns false and the action replies with the default.
bool isIdentityAction(OfxImageEffectHandle handle, const PropertySet& inArgs, const PropertySet& outArgs) {
    ImageEffect& instance = requireInstance(handle);
    IsIdentityArguments args;
    args.time = inArgs.propGetDouble(kOfxPropTime);
    args.renderScale = read_scale(inArgs);
    args.renderWindow = read_window(inArgs);
    args.fieldToRender = read_field(inArgs);
    Clip* identityClip = nullptr;
    double identityTime = args.time;
    if (!instance.isIdentity(args, identityClip, identityTime) || !identityClip) return false;
    outArgs.propSetString(kOfxPropName, identityClip->name());
    outArgs.propSetDouble(kOfxPropTime, identityTime);
    return true;
}

// The region is written only when the instance returns true, in x1, y1, x2, y2 order at indices 0
// to 3.
bool regionOfDefinitionAction(OfxImageEffectHandle handle, const PropertySet& inArgs, const PropertySet& outArgs) {
    ImageEffect& instance = requireInstance(handle);
    RegionOfDefinitionArguments args;
    args.renderScale = read_scale(inArgs);
    args.time = inArgs.propGetDouble(kOfxPropTime);
    OfxRectD rod{0, 0, 0, 0};
    if (!instance.getRegionOfDefinition(args, rod)) return false;
    outArgs.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x1, 0);
    outArgs.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y1, 1);
    outArgs.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x2, 2);
    outArgs.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y2, 3);
    return true;
}

// A clip that has no property name in the descriptor's map throws PropertyUnknownToHost, which
// dispatchAction answers with kOfxStatErrMissingHostFeature.
const std::string& mapped_name(const std::map<std::string, std::string>& names, const std::string& clip) {
    const auto found = names.find(clip);
    if (found == names.end()) throw Exception::PropertyUnknownToHost(clip);
    return found->second;
}

// Writes each call straight into outArgs, so a second call for the same clip overwrites the first.
// didSomething becomes true after the first call.
class ActualROISetter : public RegionOfInterestSetter {
public:
    ActualROISetter(const PropertySet& outArgs, const std::map<std::string, std::string>& names)
        : outArgs_(outArgs), names_(names) {}
    void setRegionOfInterest(const Clip& clip, const OfxRectD& roi) override {
        const std::string& name = mapped_name(names_, clip.name());
        outArgs_.propSetDouble(name.c_str(), roi.x1, 0);
        outArgs_.propSetDouble(name.c_str(), roi.y1, 1);
        outArgs_.propSetDouble(name.c_str(), roi.x2, 2);
        outArgs_.propSetDouble(name.c_str(), roi.y2, 3);
        doneSomething_ = true;
    }
    bool didSomething() const { return doneSomething_; }

private:
    PropertySet outArgs_;
    const std::map<std::string, std::string>& names_;
    bool doneSomething_ = false;
};

class ActualSetter : public FramesNeededSetter {
public:
    ActualSetter(const PropertySet& outArgs, const std::map<std::string, std::string>& names)
        : outArgs_(outArgs), names_(names) {}
    // Ranges are only collected here. Nothing reaches the host until setOutProperties runs.
    void setFramesNeeded(const Clip& clip, const OfxRangeD& range) override { frames_[clip.name()].push_back(range); }
    // The output clip is skipped. Each range takes two slots, so two ranges for one clip fill
    // indices 0 to 3 as min0, max0, min1, max1. Returns true only if a clip other than the output
    // was named.
    bool setOutProperties() {
        bool doneSomething = false;
        for (const auto& [clip, ranges] : frames_) {
            if (clip == "Output") continue;
            doneSomething = true;
            const std::string& name = mapped_name(names_, clip);
            int index = 0;
            for (const auto& range : ranges) {
                outArgs_.propSetDouble(name.c_str(), range.min, index++);
                outArgs_.propSetDouble(name.c_str(), range.max, index++);
            }
        }
        return doneSomething;
    }

private:
    PropertySet outArgs_;
    const std::map<std::string, std::string>& names_;
    std::map<std::string, std::vector<OfxRangeD>> frames_;
};

/// Hosts describe a context before they make instances in it; one that did not gets the default.
ImageEffectDescriptor* instance_descriptor(const std::string& uid, const ImageEffect& instance, const char* action) {
    // Looks up the descriptor of the instance's own context. A miss is logged and returns null,
    // and every caller then answers kOfxStatReplyDefault.
    ImageEffectDescriptor* descriptor = find_descriptor(uid, instance.getContext());
    Log::error(!descriptor, "No descriptor of the instance's context for '%s'.", action);
    return descriptor;
}

// Returns true only if the instance called the setter at least once, so an instance that sets
// nothing leaves the host on its default region.
bool regionsOfInterestAction(OfxImageEffectHandle handle, const PropertySet& inArgs, const PropertySet& outArgs,
                             const std::string& uid) {
    ImageEffect& instance = requireInstance(handle);
    RegionsOfInterestArguments args;
    args.renderScale = read_scale(inArgs);
    // The region of interest is read as x1, y1, x2, y2 from indices 0 to 3.
    args.regionOfInterest = {inArgs.propGetDouble(kOfxImageEffectPropRegionOfInterest, 0),
                             inArgs.propGetDouble(kOfxImageEffectPropRegionOfInterest, 1),
                             inArgs.propGetDouble(kOfxImageEffectPropRegionOfInterest, 2),
                             inArgs.propGetDouble(kOfxImageEffectPropRegionOfInterest, 3)};
    args.time = inArgs.propGetDouble(kOfxPropTime);
    auto* descriptor = instance_descriptor(uid, instance, kOfxImageEffectActionGetRegionsOfInterest);
    if (!descriptor) return false;
    ActualROISetter setter(outArgs, descriptor->getClipROIPropNames());
    instance.getRegionsOfInterest(args, setter);
    return setter.didSomething();
}

// Same pattern as the regions of interest action, except that ranges are written after the
// instance returns.
bool framesNeededAction(OfxImageEffectHandle handle, const PropertySet& inArgs, const PropertySet& outArgs,
                        const std::string& uid) {
    ImageEffect& instance = requireInstance(handle);
    FramesNeededArguments args;
    args.time = inArgs.propGetDouble(kOfxPropTime);
    auto* descriptor = instance_descriptor(uid, instance, kOfxImageEffectActionGetFramesNeeded);
    if (!descriptor) return false;
    ActualSetter setter(outArgs, descriptor->getClipFrameRangePropNames());
    instance.getFramesNeeded(args, setter);
    return setter.setOutProperties();
}

// Builds the setter from the descriptor's four name maps. See ClipPreferencesSetter for why this
// returns false.
bool clipPreferencesAction(OfxImageEffectHandle handle, const PropertySet& outArgs, const std::string& uid) {
    ImageEffect& instance = requireInstance(handle);
    auto* descriptor = instance_descriptor(uid, instance, kOfxImageEffectActionGetClipPreferences);
    if (!descriptor) return false;
    ClipPreferencesSetter setter(outArgs, descriptor->getClipDepthPropNames(), descriptor->getClipComponentPropNames(),
                                 descriptor->getClipPARPropNames(), descriptor->getClipColourspacePropNames());
    instance.getClipPreferences(setter);
    return setter.didSomething();
}

// A context other than general is only logged; the instance is still asked for its time domain.
bool getTimeDomainAction(OfxImageEffectHandle handle, const PropertySet& outArgs) {
    ImageEffect& instance = requireInstance(handle);
    Log::error(instance.getContext() != eContextGeneral,
               "Calling kOfxImageEffectActionGetTimeDomain on an effect that is not a general context effect.");
    // Written as min then max, and only when the instance answers true.
    OfxRangeD range{0, 0};
    if (!instance.getTimeDomain(range)) return false;
    outArgs.propSetDouble(kOfxImageEffectPropFrameRange, range.min, 0);
    outArgs.propSetDouble(kOfxImageEffectPropFrameRange, range.max, 1);
    return true;
}

// Routes by the object type: a parameter goes to changedParam and a clip to changedClip, both with
// the object's name. Any other type is logged and ignored.
void instanceChangedAction(OfxImageEffectHandle handle, const PropertySet& inArgs) {
    ImageEffect& instance = requireInstance(handle);
    InstanceChangedArgs args;
    args.reason = changeReasonFromString(inArgs.propGetString(kOfxPropChangeReason));
    args.time = inArgs.propGetDouble(kOfxPropTime);
    args.renderScale = read_scale(inArgs);
    const std::string type = inArgs.propGetString(kOfxPropType);
    const std::string name = inArgs.propGetString(kOfxPropName);
    if (type == kOfxTypeParameter) instance.changedParam(args, name);
    else if (type == kOfxTypeClip) instance.changedClip(args, name);
    else Log::error(true, "Instance Changed called with unknown type '%s' of object '%s'", type.c_str(), name.c_str());
}

// A count already at zero only warns, so an extra Unload changes nothing. Otherwise the count
// drops and that UID's descriptors are freed. The records and byUID entries are kept.
void unloadAction(const std::string& uid) {
    int& count = Private::loadCount();
    if (count <= 0) {
        Log::warning(true, "OFX Plugin '%s' is already unloaded.", uid.c_str());
        return;
    }
    --count;
    registry().descriptors.erase(uid);
}

// Matches the action text against each known action in turn. Each branch first checks which
// handles the host must pass, then runs the action. The query actions turn a false answer into
// kOfxStatReplyDefault.
OfxStatus run_action(const char* action, const void* rawHandle, OfxPropertySetHandle inArgsHandle,
                     OfxPropertySetHandle outArgsHandle, const std::string& uid, PluginFactory& factory) {
    auto handle = static_cast<OfxImageEffectHandle>(const_cast<void*>(rawHandle));
    const PropertySet inArgs(inArgsHandle);
    const PropertySet outArgs(outArgsHandle);
    const std::string name = action;

    // Load runs without an argument check.
    if (name == kOfxActionLoad) {
        Private::loadAction();
        try {
            factory.load();
        } catch (...) {
            // The host sends no Unload after a failed Load: it must not stay counted.
            --Private::loadCount();
            throw;
        }
        return kOfxStatOK;
    }
    if (name == kOfxActionUnload) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, true, true, true);
        factory.unload();
        unloadAction(uid);
        return kOfxStatOK;
    }
    if (name == kOfxActionDescribe) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        auto descriptor = std::make_unique<ImageEffectDescriptor>(handle);
        // Its result is discarded: the call only makes describe fail when the host cannot give the
        // effect's property set.
        effect_properties(handle);
        factory.describe(*descriptor);
        // The plain Describe is stored under eContextNone, apart from every real context.
        store_descriptor(uid, eContextNone, std::move(descriptor));
        return kOfxStatOK;
    }
    if (name == kOfxImageEffectActionDescribeInContext) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        auto descriptor = std::make_unique<ImageEffectDescriptor>(handle);
        // The context comes from inArgs, and the descriptor is filed under it for later lookups by
        // instances of that context.
        const ContextEnum context = contextFromString(inArgs.propGetString(kOfxImageEffectPropContext));
        effect_properties(handle);
        factory.describeInContext(*descriptor, context);
        store_descriptor(uid, context, std::move(descriptor));
        return kOfxStatOK;
    }
    if (name == kOfxActionCreateInstance) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        // The context is read from the effect's own properties, not from inArgs, which this action
        // expects to be null.
        const ContextEnum context =
            contextFromString(effect_properties(handle).propGetString(kOfxImageEffectPropContext));
        // Looks up the descriptor of that context, which may be null, and keeps it in a scoped
        // object that lasts for the rest of this branch, around createInstance.
        const Private::InstanceDescriptorScope described(find_descriptor(uid, context));
        factory.createInstance(handle, context);
        // The result is discarded: the call throws if the new instance's property set cannot be
        // fetched.
        effect_properties(handle);
        return kOfxStatOK;
    }
    if (name == kOfxActionDestroyInstance) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        // Deletes the instance found in the instance data. When that pointer is null, the delete
        // does nothing.
        delete instanceFromHandle(handle);
        return kOfxStatOK;
    }
    if (name == kOfxImageEffectActionRender) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        renderAction(handle, inArgs);
        return kOfxStatOK;
    }
    if (name == kOfxImageEffectActionBeginSequenceRender) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        beginSequenceRenderAction(handle, inArgs);
        // Returns kOfxStatReplyDefault even after the instance has handled the action.
        return kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionEndSequenceRender) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        endSequenceRenderAction(handle, inArgs);
        return kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionIsIdentity) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, false);
        return isIdentityAction(handle, inArgs, outArgs) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionGetRegionOfDefinition) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, false);
        return regionOfDefinitionAction(handle, inArgs, outArgs) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionGetRegionsOfInterest) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, false);
        return regionsOfInterestAction(handle, inArgs, outArgs, uid) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionGetFramesNeeded) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, false);
        return framesNeededAction(handle, inArgs, outArgs, uid) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionGetClipPreferences) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, false);
        return clipPreferencesAction(handle, outArgs, uid) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxActionPurgeCaches) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        requireInstance(handle).purgeCaches();
        return kOfxStatReplyDefault;
    }
    if (name == kOfxActionSyncPrivateData) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        requireInstance(handle).syncPrivateData();
        return kOfxStatReplyDefault;
    }
    if (name == kOfxImageEffectActionGetTimeDomain) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, false);
        return getTimeDomainAction(handle, outArgs) ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (name == kOfxActionBeginInstanceChanged) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        ImageEffect& instance = requireInstance(handle);
        instance.beginInstanceChanged(changeReasonFromString(inArgs.propGetString(kOfxPropChangeReason)));
        return kOfxStatReplyDefault;
    }
    if (name == kOfxActionInstanceChanged) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        instanceChangedAction(handle, inArgs);
        return kOfxStatReplyDefault;
    }
    if (name == kOfxActionEndInstanceChanged) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, false, true);
        ImageEffect& instance = requireInstance(handle);
        instance.endInstanceChanged(changeReasonFromString(inArgs.propGetString(kOfxPropChangeReason)));
        return kOfxStatReplyDefault;
    }
    if (name == kOfxActionBeginInstanceEdit) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        requireInstance(handle).beginInstanceEdit();
        return kOfxStatReplyDefault;
    }
    if (name == kOfxActionEndInstanceEdit) {
        checkActionArguments(action, rawHandle, inArgsHandle, outArgsHandle, false, true, true);
        requireInstance(handle).endInstanceEdit();
        return kOfxStatReplyDefault;
    }
    // An unknown action is logged and answered with the default rather than an error.
    Log::error(true, "Unknown action '%s'.", action);
    return kOfxStatReplyDefault;
}

} // namespace

namespace Private {

// The one place where exceptions become statuses. A Suite exception carries its own status,
// HostInadequate and PropertyUnknownToHost give kOfxStatErrMissingHostFeature, std::bad_alloc
// gives kOfxStatErrMemory, and anything else gives kOfxStatFailed. The specific handlers come
// before std::exception, so any of them that derives from it still gets its own status.
OfxStatus dispatchAction(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs, const std::string& uid) {
    if (!action) {
        Log::error(true, "Requested action was a null pointer.");
        return kOfxStatReplyDefault;
    }
    try {
        // An action for a UID that was never registered answers "bad handle" without touching any
        // factory.
        const auto found = registry().byUID.find(uid);
        if (found == registry().byUID.end()) {
            Log::error(true, "No plug-in with the unique identifier '%s' for '%s'.", uid.c_str(), action);
            return kOfxStatErrBadHandle;
        }
        return run_action(action, handle, inArgs, outArgs, uid, *found->second.factory);
    } catch (const Exception::Suite& e) {
        std::printf("Caught OFX::Exception::Suite: %s\n", e.what());
        return e.status();
    } catch (const Exception::HostInadequate& e) {
        std::printf("Caught OFX::Exception::HostInadequate: %s\n", e.what());
        return kOfxStatErrMissingHostFeature;
    } catch (const Exception::PropertyUnknownToHost& e) {
        std::printf("Caught OFX::Exception::PropertyUnknownToHost: %s\n", e.what());
        return kOfxStatErrMissingHostFeature;
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        std::printf("Caught exception: %s\n", e.what());
        return kOfxStatFailed;
    } catch (...) {
        std::printf("Caught Unknown exception\n");
        return kOfxStatFailed;
    }
}

} // namespace Private
} // namespace OFX

// Builds the list on the first call. Any exception during the build makes the module report zero
// plug-ins.
OfxExport int OfxGetNumberOfPlugins(void) {
    try {
        OFX::build_plugin_list();
        return static_cast<int>(OFX::registry().factories.size());
    } catch (...) {
        return 0;
    }
}

// Also builds the list, so a host that asks for a record before counting still gets one. Records
// are indexed in the order getPluginIDs gave the factories.
OfxExport OfxPlugin* OfxGetPlugin(int nth) {
    try {
        OFX::build_plugin_list();
        auto& reg = OFX::registry();
        const int count = static_cast<int>(reg.byUID.size());
        // nth must be below both the UID count and the record count. With one plug-in, nth 0
        // returns its record and nth 1 logs an error and returns null.
        if (nth < 0 || nth >= count || nth >= static_cast<int>(reg.records.size())) {
            OFX::Log::error(true, "Host attempted to get plugin %d, when there is only %d plugin(s), so it should have asked for 0.",
                            nth, count);
            return nullptr;
        }
        return reg.records[static_cast<std::size_t>(nth)].get();
    } catch (...) {
        return nullptr;
    }
}
