// The C suites this host hands to plug-ins. Every function checks its handles and answers a
// status; nothing here may throw into the plug-in.
#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxInteract.h"
#include "ofx/api/OfxMemory.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/api/OfxMultiThread.h"
#include "ofx/api/OfxParam.h"
#include "ofx/api/OfxProgress.h"
#include "ofx/api/OfxProperty.h"
#include "ofx/api/OfxTimeLine.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/HostObjects.h"
#include "tools/ofx-host/RenderContext.h"
#include "tools/ofx-host/Schemas.h"
#include "tools/ofx-host/SuiteTables.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace korvell::ofx::host {

namespace {

// Runs a suite body and turns any C++ exception into a status, so nothing unwinds into plug-in
// code: allocation failure becomes kOfxStatErrMemory and every other exception kOfxStatFailed.
// Callers do their null checks before calling this, so those cases never pay for the try.
template <typename Body>
OfxStatus guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

// ---- property suite ----

PropertySet* props_of(OfxPropertySetHandle handle) { return PropertySet::from(handle); }

// A null set or name is answered with kOfxStatErrBadHandle before the set is looked at. The other
// single-value setters follow the same pattern.
OfxStatus propSetPointer(OfxPropertySetHandle h, const char* name, int index, void* value) {
    if (!h || !name) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->set_pointer(name, index, value, true); });
}
// The string setter also turns away a null value as a bad handle instead of handing it to the set.
OfxStatus propSetString(OfxPropertySetHandle h, const char* name, int index, const char* value) {
    if (!h || !name || !value) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->set_string(name, index, value, true); });
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char* name, int index, double value) {
    if (!h || !name) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->set_double(name, index, value, true); });
}
OfxStatus propSetInt(OfxPropertySetHandle h, const char* name, int index, int value) {
    if (!h || !name) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->set_int(name, index, value, true); });
}
// The N setters write indices 0 to count-1 one at a time through the single setter and stop at the
// first non-OK status. Indices already written stay written, and a count of zero or less writes
// nothing and returns kOfxStatOK without checking the handle.
OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* name, int count, void* const* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propSetPointer(h, name, i, value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propSetStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propSetString(h, name, i, value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* name, int count, const double* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propSetDouble(h, name, i, value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propSetIntN(OfxPropertySetHandle h, const char* name, int count, const int* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propSetInt(h, name, i, value[i])) return s;
    return kOfxStatOK;
}
// The getters also require the out pointer. The value is written by the PropertySet through the
// reference, so what it holds after a failure is up to the set.
OfxStatus propGetPointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
    if (!h || !name || !value) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->get_pointer(name, index, *value); });
}
// Hands back the set's own character pointer, not a copy. The const_cast only fits the C
// signature, and *value is written only on kOfxStatOK, so a failed lookup leaves the caller's
// pointer as it was.
OfxStatus propGetString(OfxPropertySetHandle h, const char* name, int index, char** value) {
    if (!h || !name || !value) return kOfxStatErrBadHandle;
    return guarded([&] {
        const char* text = nullptr;
        const OfxStatus status = props_of(h)->get_string(name, index, text);
        if (status == kOfxStatOK) *value = const_cast<char*>(text);
        return status;
    });
}
OfxStatus propGetDouble(OfxPropertySetHandle h, const char* name, int index, double* value) {
    if (!h || !name || !value) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->get_double(name, index, *value); });
}
OfxStatus propGetInt(OfxPropertySetHandle h, const char* name, int index, int* value) {
    if (!h || !name || !value) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->get_int(name, index, *value); });
}
// The N getters fill value[0..count-1] in order and stop at the first failure, leaving the earlier
// slots filled and the later ones untouched.
OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* name, int count, void** value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propGetPointer(h, name, i, &value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propGetStringN(OfxPropertySetHandle h, const char* name, int count, char** value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propGetString(h, name, i, &value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* name, int count, double* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propGetDouble(h, name, i, &value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propGetIntN(OfxPropertySetHandle h, const char* name, int count, int* value) {
    for (int i = 0; i < count; ++i)
        if (OfxStatus s = propGetInt(h, name, i, &value[i])) return s;
    return kOfxStatOK;
}
OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
    if (!h || !name) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->reset(name, true); });
}
OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
    if (!h || !name || !count) return kOfxStatErrBadHandle;
    return guarded([&] { return props_of(h)->get_dimension(name, *count); });
}

// Aggregate initialisation by position: the functions must appear in the field order of
// OfxPropertySuiteV1, or plug-ins calling one slot would reach another function.
const OfxPropertySuiteV1 property_suite{
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,     propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString,  propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,    propReset,       propGetDimension,
};

// ---- image-effect suite ----

OfxStatus getPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* props) {
    // No guarded() is used here because nothing is allocated. The handle returned is the effect's
    // own property set, so writes through it change the effect.
    if (!effect || !props) return kOfxStatErrBadHandle;
    *props = Effect::from(effect)->props->handle();
    return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* params) {
    if (!effect || !params) return kOfxStatErrBadHandle;
    *params = Effect::from(effect)->params.handle();
    return kOfxStatOK;
}

// Works only on descriptor effects; an instance answers kOfxStatErrBadHandle. Defining a name
// twice is not an error and returns the same property set, and clip_order gets each name once, at
// its first definition.
OfxStatus clipDefine(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props) {
    if (!handle || !name || !props) return kOfxStatErrBadHandle;
    return guarded([&] {
        Effect* effect = Effect::from(handle);
        if (!effect->is_descriptor) return kOfxStatErrBadHandle;
        // operator[] creates an empty slot for a new name, which the block below fills.
        auto& clip = effect->clips[name];
        if (!clip) {
            clip = std::make_unique<Clip>();
            clip->owner = effect;
            clip->name = name;
            clip->props = std::make_unique<PropertySet>("clip descriptor", clip_descriptor_schema(name));
            effect->clip_order.push_back(name);
        }
        *props = clip->props->handle();
        return kOfxStatOK;
    });
}

// Looks a clip up by name and answers kOfxStatErrUnknown when the effect has none. The
// property-set out pointer is optional.
OfxStatus clipGetHandle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    if (!handle || !name || !clip) return kOfxStatErrBadHandle;
    Effect* effect = Effect::from(handle);
    const auto found = effect->clips.find(name);
    if (found == effect->clips.end()) return kOfxStatErrUnknown;
    *clip = found->second->handle();
    if (props) *props = found->second->props->handle();
    return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
    if (!clip || !props) return kOfxStatErrBadHandle;
    *props = Clip::from(clip)->props->handle();
    return kOfxStatOK;
}

// The region argument is ignored; fetch_image decides what image is handed out.
OfxStatus clipGetImage(OfxImageClipHandle clip, OfxTime time, const OfxRectD*, OfxPropertySetHandle* image) {
    if (!clip || !image) return kOfxStatErrBadHandle;
    return guarded([&] { return fetch_image(*Clip::from(clip), time, image); });
}

OfxStatus clipReleaseImage(OfxPropertySetHandle image) {
    if (!image) return kOfxStatErrBadHandle;
    return guarded([&] { return release_image(image); });
}

// The region of definition is the whole source frame at that time, anchored at the origin. For
// example, a 1920x1080 frame gives {0, 0, 1920, 1080}. It fails when the clip's effect has no
// instance, as for a descriptor, or when no source has been installed.
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds) {
    if (!clip || !bounds) return kOfxStatErrBadHandle;
    return guarded([&] {
        Instance* instance = Clip::from(clip)->owner->instance;
        if (!instance || !instance->source()) return kOfxStatFailed;
        // The frame is read only to learn its size.
        const Frame frame = instance->source()(time);
        *bounds = {0, 0, static_cast<double>(frame.width), static_cast<double>(frame.height)};
        return kOfxStatOK;
    });
}

// Always 0, so a plug-in asking whether to stop is always told to go on.
int abortRender(OfxImageEffectHandle) { return 0; }

// Backing store for image-memory handles. The vector zero-fills the requested size, and locks only
// counts outstanding lock calls.
struct image_memory {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

// The effect handle is ignored, and the handle returned is the block's own address. A size of 0
// gives an empty vector, whose data() may be null.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* memory) {
    if (!memory) return kOfxStatErrBadHandle;
    return guarded([&] {
        *memory = reinterpret_cast<OfxImageMemoryHandle>(new image_memory{std::vector<unsigned char>(bytes), 0});
        return kOfxStatOK;
    });
}
// Deletes the block whatever its lock count.
OfxStatus imageMemoryFree(OfxImageMemoryHandle memory) {
    if (!memory) return kOfxStatErrBadHandle;
    delete reinterpret_cast<image_memory*>(memory);
    return kOfxStatOK;
}
// Every lock returns the same address, because the vector is never resized after allocation.
OfxStatus imageMemoryLock(OfxImageMemoryHandle memory, void** data) {
    if (!memory || !data) return kOfxStatErrBadHandle;
    auto* block = reinterpret_cast<image_memory*>(memory);
    ++block->locks;
    *data = block->bytes.data();
    return kOfxStatOK;
}
OfxStatus imageMemoryUnlock(OfxImageMemoryHandle memory) {
    if (!memory) return kOfxStatErrBadHandle;
    auto* block = reinterpret_cast<image_memory*>(memory);
    // The count never drops below zero, however many extra unlocks arrive.
    if (block->locks > 0) --block->locks;
    return kOfxStatOK;
}

// Positional, like the property suite: the order must match OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 image_effect_suite{
    getPropertySet, getParamSet,     clipDefine,      clipGetHandle,    clipGetPropertySet,
    clipGetImage,   clipReleaseImage, clipGetRegionOfDefinition, abortRender, imageMemoryAlloc,
    imageMemoryFree, imageMemoryLock, imageMemoryUnlock,
};

// ---- parameter suite ----

bool known_param_type(const std::string& type) {
    // Every type this host can define at all. paramDefine narrows this further by the current host
    // profile.
    static const char* const types[] = {
        kOfxParamTypeInteger, kOfxParamTypeDouble,     kOfxParamTypeBoolean,   kOfxParamTypeChoice,
        kOfxParamTypeStrChoice, kOfxParamTypeRGBA,     kOfxParamTypeRGB,       kOfxParamTypeDouble2D,
        kOfxParamTypeInteger2D, kOfxParamTypeDouble3D, kOfxParamTypeInteger3D, kOfxParamTypeString,
        kOfxParamTypeCustom,  kOfxParamTypeGroup,      kOfxParamTypePage,      kOfxParamTypePushButton,
        kOfxParamTypeParametric,
    };
    for (const char* known : types)
        if (type == known) return true;
    return false;
}

// Defines a parameter only on a descriptor set. The type must be in the known list and, when a
// Host is current, defined by its profile; otherwise the result is kOfxStatErrUnknown. A duplicate
// name gives kOfxStatErrExists before anything is allocated, and order records names in definition
// order.
OfxStatus paramDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* props) {
    if (!set || !type || !name) return kOfxStatErrBadHandle;
    return guarded([&] {
        ParamSet* params = ParamSet::from(set);
        if (!params->is_descriptor) return kOfxStatErrBadHandle;
        const Host* host = Host::current();
        if (!known_param_type(type) || (host && !defines_param_type(host->options().profile, type)))
            return kOfxStatErrUnknown;
        if (params->find(name)) return kOfxStatErrExists;
        auto param = std::make_unique<Param>();
        param->name = name;
        param->type = type;
        param->props = std::make_unique<PropertySet>("parameter descriptor", param_descriptor_schema(type, name));
        // The handle is taken before the move and stays valid, because moving the unique_ptr into
        // the map does not move the PropertySet it owns.
        if (props) *props = param->props->handle();
        params->order.push_back(name);
        params->params.emplace(name, std::move(param));
        return kOfxStatOK;
    });
}

// Answers kOfxStatErrUnknown for a name the set lacks; the property-set out pointer is optional.
OfxStatus paramGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
    if (!set || !name || !param) return kOfxStatErrBadHandle;
    Param* found = ParamSet::from(set)->find(name);
    if (!found) return kOfxStatErrUnknown;
    *param = found->handle();
    if (props) *props = found->props->handle();
    return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* props) {
    if (!set || !props) return kOfxStatErrBadHandle;
    *props = ParamSet::from(set)->props->handle();
    return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle param, OfxPropertySetHandle* props) {
    if (!param || !props) return kOfxStatErrBadHandle;
    *props = Param::from(param)->props->handle();
    return kOfxStatOK;
}

// Integer, boolean and choice values share one representation: a single number kept as a double in
// numbers[0].
bool is_int_like(const std::string& type) {
    return type == kOfxParamTypeInteger || type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice;
}
bool is_text(const std::string& type) { return type == kOfxParamTypeString || type == kOfxParamTypeStrChoice; }

// Reads the current value into the caller's variadic out pointers while holding the parameter's
// mutex. An empty store reads as zero, so an int-like parameter holding 3.0 gives 3 and one never
// set gives 0. Types with no branch here, such as RGB or the 3D types, answer
// kOfxStatErrUnsupported without consuming any argument.
OfxStatus read_value(Param& param, va_list args) {
    std::lock_guard lock(param.mutex);
    if (is_int_like(param.type)) {
        *va_arg(args, int*) = param.numbers.empty() ? 0 : static_cast<int>(param.numbers[0]);
    } else if (param.type == kOfxParamTypeDouble) {
        *va_arg(args, double*) = param.numbers.empty() ? 0.0 : param.numbers[0];
    } else if (param.type == kOfxParamTypeDouble2D) {
        // Both out pointers are fetched before either is written, in the order the caller passed
        // them.
        double* x = va_arg(args, double*);
        double* y = va_arg(args, double*);
        *x = param.numbers.size() > 0 ? param.numbers[0] : 0.0;
        *y = param.numbers.size() > 1 ? param.numbers[1] : 0.0;
    } else if (is_text(param.type)) {
        // Valid until the value changes, as hosts promise.
        *va_arg(args, const char**) = param.text.c_str();
    } else {
        return kOfxStatErrUnsupported;
    }
    return kOfxStatOK;
}

// Replaces the stored value under the parameter's mutex. Int-like values are read as int and
// doubles as double, which matches C's default promotions for variadic arguments. A null string
// gives kOfxStatErrValue and keeps the old text.
OfxStatus write_value(Param& param, va_list args) {
    std::lock_guard lock(param.mutex);
    if (is_int_like(param.type)) {
        // The whole vector is replaced, so a later read never sees a leftover second component.
        param.numbers = {static_cast<double>(va_arg(args, int))};
    } else if (param.type == kOfxParamTypeDouble) {
        param.numbers = {va_arg(args, double)};
    } else if (param.type == kOfxParamTypeDouble2D) {
        const double x = va_arg(args, double);
        const double y = va_arg(args, double);
        param.numbers = {x, y};
    } else if (is_text(param.type)) {
        const char* text = va_arg(args, const char*);
        if (!text) return kOfxStatErrValue;
        param.text = text;
    } else {
        return kOfxStatErrUnsupported;
    }
    return kOfxStatOK;
}

// The variadic list starts after the handle; read_value consumes the out pointers according to the
// parameter's type.
OfxStatus paramGetValue(OfxParamHandle handle, ...) {
    if (!handle) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, handle);
    const OfxStatus status = read_value(*Param::from(handle), args);
    va_end(args);
    return status;
}

// The time is ignored: each parameter holds one value, so every time reads the same.
OfxStatus paramGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
    if (!handle) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    const OfxStatus status = read_value(*Param::from(handle), args);
    va_end(args);
    return status;
}

// Derivatives and integrals are not offered for any type.
OfxStatus paramGetDerivative(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramGetIntegral(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }

// Takes the new value from the variadic arguments after the handle, with the same type rules as
// write_value.
OfxStatus paramSetValue(OfxParamHandle handle, ...) {
    if (!handle) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, handle);
    const OfxStatus status = write_value(*Param::from(handle), args);
    va_end(args);
    return status;
}

// The time is ignored, so setting a value at any time sets the one value used everywhere.
OfxStatus paramSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
    if (!handle) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    const OfxStatus status = write_value(*Param::from(handle), args);
    va_end(args);
    return status;
}

// Always reports zero keys, since values are never keyed.
OfxStatus paramGetNumKeys(OfxParamHandle handle, unsigned int* keys) {
    if (!handle || !keys) return kOfxStatErrBadHandle;
    *keys = 0;
    return kOfxStatOK;
}
// With no keys, every index lookup and deletion fails, while deleting all keys succeeds on any
// non-null handle.
OfxStatus paramGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) { return kOfxStatErrBadIndex; }
OfxStatus paramGetKeyIndex(OfxParamHandle, OfxTime, int, int*) { return kOfxStatFailed; }
OfxStatus paramDeleteKey(OfxParamHandle, OfxTime) { return kOfxStatErrBadIndex; }
OfxStatus paramDeleteAllKeys(OfxParamHandle handle) { return handle ? kOfxStatOK : kOfxStatErrBadHandle; }
OfxStatus paramCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }
// Edit brackets do nothing beyond checking the set handle.
OfxStatus paramEditBegin(OfxParamSetHandle set, const char*) { return set ? kOfxStatOK : kOfxStatErrBadHandle; }
OfxStatus paramEditEnd(OfxParamSetHandle set) { return set ? kOfxStatOK : kOfxStatErrBadHandle; }

// Positional, matching OfxParameterSuiteV1. suite_table copies this table before clearing withheld
// entries.
const OfxParameterSuiteV1 parameter_suite{
    paramDefine,       paramGetHandle,   paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,   paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,   paramGetKeyTime,  paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,         paramEditBegin,   paramEditEnd,
};

// ---- memory suite ----

OfxStatus memoryAlloc(void*, size_t bytes, void** data) {
    // The handle argument is ignored. A request for 0 bytes is raised to 1, so success always
    // yields a non-null pointer, and a null result from malloc becomes kOfxStatErrMemory.
    if (!data) return kOfxStatErrBadHandle;
    *data = std::malloc(bytes ? bytes : 1);
    return *data ? kOfxStatOK : kOfxStatErrMemory;
}
OfxStatus memoryFree(void* data) {
    // free of null does nothing, so this always answers OK.
    std::free(data);
    return kOfxStatOK;
}

const OfxMemorySuiteV1 memory_suite{memoryAlloc, memoryFree};

// ---- multi-thread suite ----

thread_local unsigned int t_thread_index = 0;
// Per-thread state for the query functions. Threads not started by multiThread, including the
// caller's, report index 0 and not spawned.
thread_local bool t_spawned = false;

// A count of 0 or 1 runs the function once on the calling thread as index 0 of 1, without marking
// it spawned. Larger counts start one std::thread per index, each setting its thread-locals before
// calling, and all are joined before returning. For example, count 4 calls the function with
// indices 0 to 3, each with count 4.
OfxStatus multiThread(OfxThreadFunctionV1 function, unsigned int count, void* arg) {
    if (!function) return kOfxStatErrBadHandle;
    if (count <= 1) {
        function(0, 1, arg);
        return kOfxStatOK;
    }
    return guarded([&] {
        std::vector<std::thread> threads;
        for (unsigned int i = 0; i < count; ++i)
            threads.emplace_back([=] {
                t_thread_index = i;
                t_spawned = true;
                function(i, count, arg);
            });
        for (auto& thread : threads) thread.join();
        return kOfxStatOK;
    });
}

// The configured cpu_count wins when non-zero. Otherwise hardware_concurrency is used, and since
// it may report 0 the result is clamped to at least 1.
OfxStatus multiThreadNumCPUs(unsigned int* count) {
    if (!count) return kOfxStatErrBadHandle;
    const Host* host = Host::current();
    const unsigned int configured = host ? host->options().cpu_count : 0;
    *count = configured ? configured : std::max(1u, std::thread::hardware_concurrency());
    return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned int* index) {
    if (!index) return kOfxStatErrBadHandle;
    *index = t_thread_index;
    return kOfxStatOK;
}

// Non-zero only on threads started by multiThread with a count above 1.
int multiThreadIsSpawnedThread() { return t_spawned ? 1 : 0; }

// Recursive, so the creating thread can take lockCount locks up front and still lock again. A
// lockCount of 2 needs two unlocks before another thread can take it.
OfxStatus mutexCreate(OfxMutexHandle* mutex, int lockCount) {
    if (!mutex) return kOfxStatErrBadHandle;
    auto* created = new std::recursive_mutex();
    for (int i = 0; i < lockCount; ++i) created->lock();
    *mutex = reinterpret_cast<OfxMutexHandle>(created);
    return kOfxStatOK;
}
OfxStatus mutexDestroy(const OfxMutexHandle mutex) {
    if (!mutex) return kOfxStatErrBadHandle;
    delete reinterpret_cast<std::recursive_mutex*>(mutex);
    return kOfxStatOK;
}
OfxStatus mutexLock(const OfxMutexHandle mutex) {
    if (!mutex) return kOfxStatErrBadHandle;
    reinterpret_cast<std::recursive_mutex*>(mutex)->lock();
    return kOfxStatOK;
}
OfxStatus mutexUnLock(const OfxMutexHandle mutex) {
    if (!mutex) return kOfxStatErrBadHandle;
    reinterpret_cast<std::recursive_mutex*>(mutex)->unlock();
    return kOfxStatOK;
}
// A mutex held by another thread answers kOfxStatFailed instead of blocking.
OfxStatus mutexTryLock(const OfxMutexHandle mutex) {
    if (!mutex) return kOfxStatErrBadHandle;
    return reinterpret_cast<std::recursive_mutex*>(mutex)->try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 multi_thread_suite{
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate,
    mutexDestroy, mutexLock,         mutexUnLock,      mutexTryLock,
};

// ---- message suite ----

OfxStatus record_message(const char* type, const char* id, const char* format, va_list args) {
    // Formats in two passes: a measuring vsnprintf on a copy, then the real one into a buffer one
    // byte longer for the terminator. For example, "frame %d" with 12 measures 8 and allocates 9.
    // Without a current Host the text is formatted, dropped, and kOfxStatOK is returned.
    if (!type || !format) return kOfxStatErrBadHandle;
    va_list measure;
    // The copy is needed because the first vsnprintf consumes its va_list, and args is read again
    // below.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return kOfxStatErrFormat;
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    Host* host = Host::current();
    if (!host) return kOfxStatOK;
    host->add_message({type, id ? id : "", text.data()});
    // The status the plug-in sees, such as an answer to a question message, is decided by the host
    // profile and the message type.
    return message_reply(host->options().profile, type);
}

// The va_list is started here and ended only after guarded() returns, so record_message reads it
// while it is live.
OfxStatus message(void*, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus status = guarded([&] { return record_message(type, id, format, args); });
    va_end(args);
    return status;
}

// Recorded exactly like an ordinary message; nothing marks it persistent, and clearing below does
// nothing.
OfxStatus setPersistentMessage(void*, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus status = guarded([&] { return record_message(type, id, format, args); });
    va_end(args);
    return status;
}

OfxStatus clearPersistentMessage(void*) { return kOfxStatOK; }

const OfxMessageSuiteV1 message_suite_v1{message};
const OfxMessageSuiteV2 message_suite_v2{message, setPersistentMessage, clearPersistentMessage};

// ---- progress, time line, interact ----

OfxStatus progressStartV1(void*, const char*) { return kOfxStatOK; }
// Progress calls are accepted and ignored.
OfxStatus progressStartV2(void*, const char*, const char*) { return kOfxStatOK; }
OfxStatus progressUpdate(void*, double) { return kOfxStatOK; }
OfxStatus progressEnd(void*) { return kOfxStatOK; }
const OfxProgressSuiteV1 progress_suite_v1{progressStartV1, progressUpdate, progressEnd};
const OfxProgressSuiteV2 progress_suite_v2{progressStartV2, progressUpdate, progressEnd};

// The time line is fixed: the current time and both bounds are always 0.
OfxStatus getTime(void*, double* time) {
    if (!time) return kOfxStatErrBadHandle;
    *time = 0;
    return kOfxStatOK;
}
OfxStatus gotoTime(void*, double) { return kOfxStatOK; }
OfxStatus getTimeBounds(void*, double* first, double* last) {
    if (!first || !last) return kOfxStatErrBadHandle;
    *first = 0;
    *last = 0;
    return kOfxStatOK;
}
const OfxTimeLineSuiteV1 time_line_suite{getTime, gotoTime, getTimeBounds};

// Interacts are not supported; each call answers kOfxStatErrUnsupported.
OfxStatus interactSwapBuffers(OfxInteractHandle) { return kOfxStatErrUnsupported; }
OfxStatus interactRedraw(OfxInteractHandle) { return kOfxStatErrUnsupported; }
OfxStatus interactGetPropertySet(OfxInteractHandle, OfxPropertySetHandle*) { return kOfxStatErrUnsupported; }
const OfxInteractSuiteV1 interact_suite{interactSwapBuffers, interactRedraw, interactGetPropertySet};

/// Copies of the tables with the functions this host is told to lack.
struct adjusted_tables {
    // Writable copies, because the adjusted tables have entries cleared per the options.
    OfxParameterSuiteV1 parameter;
    OfxMessageSuiteV1 message_v1;
    OfxMessageSuiteV2 message_v2;
};

// One static set of copies shared by every call. Each suite_table call for these suites rewrites
// it, so a pointer handed out earlier also sees the latest options' removals.
adjusted_tables& adjusted() {
    static adjusted_tables tables{};
    return tables;
}

} // namespace

// Most suites are returned as fixed tables. The parameter and message suites come from the shared
// copies with the functions named in missing_functions set to null. Only paramDeleteAllKeys,
// paramSetValueAtTime and message are looked at, and any other name or version gives null.
const void* suite_table(const std::string& name, int version, const HostOptions& options) {
    const auto& missing = options.missing_functions;
    if (name == kOfxPropertySuite && version == 1) return &property_suite;
    if (name == kOfxImageEffectSuite && version == 1) return &image_effect_suite;
    if (name == kOfxParameterSuite && version == 1) {
        auto& table = adjusted().parameter;
        // The full table is copied back first, so a function withheld by earlier options reappears
        // when the current options do not name it.
        table = parameter_suite;
        if (missing.contains("paramDeleteAllKeys")) table.paramDeleteAllKeys = nullptr;
        if (missing.contains("paramSetValueAtTime")) table.paramSetValueAtTime = nullptr;
        return &table;
    }
    if (name == kOfxMemorySuite && version == 1) return &memory_suite;
    if (name == kOfxMultiThreadSuite && version == 1) return &multi_thread_suite;
    if (name == kOfxMessageSuite && version == 1) {
        auto& table = adjusted().message_v1;
        table = message_suite_v1;
        if (missing.contains("message")) table.message = nullptr;
        return &table;
    }
    if (name == kOfxMessageSuite && version == 2) {
        auto& table = adjusted().message_v2;
        table = message_suite_v2;
        if (missing.contains("message")) table.message = nullptr;
        return &table;
    }
    if (name == kOfxProgressSuite && version == 1) return &progress_suite_v1;
    if (name == kOfxProgressSuite && version == 2) return &progress_suite_v2;
    if (name == kOfxTimeLineSuite && version == 1) return &time_line_suite;
    if (name == kOfxInteractSuite && version == 1) return &interact_suite;
    return nullptr;
}

} // namespace korvell::ofx::host
