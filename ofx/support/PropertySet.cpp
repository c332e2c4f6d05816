/*
 * Wraps the host property suite with typed reads and writes on one handle and decides how each
 * failing status is reported. A write that gets an unknown or unsupported status on an optional
 * property treats it as a missing host feature and returns after an information line. Other write
 * failures log an error and raise only when asked. Reads without `throwOnFailure` return zero or
 * empty after an information line; with it, they log an error and raise through
 * `throwPropertyException`. A process-wide set of noted names limits information lines to one per
 * property name.
 */
#include "ofx/support/PropertySet.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/Log.h"
#include "ofx/support/OptionalProperties.h"

#include <mutex>
#include <new>
#include <set>

namespace OFX {

namespace {

void raise_if(bool throwOnFailure, OfxStatus status, const char* name) {
    // throwPropertyException returns for success and reply statuses, so this raises only for error
    // statuses.
    if (throwOnFailure) throwPropertyException(status, name);
}

/// True the first time a property name comes here in this process. Optional properties are asked
/// for on every render, and a host that lacks one lacks it every time: one line says so.
bool first_note(const char* name) noexcept try {
    // These are static and shared by both note helpers, so a name already noted as a missing
    // optional write is not noted again as a missing read.
    static std::mutex mutex;
    static std::set<std::string> noted;
    std::lock_guard lock(mutex);
    // insert reports true only when the name was not yet in the set.
    return noted.insert(name).second;
} catch (...) {
    // Reached when the insertion cannot allocate. Returning false keeps the function noexcept and
    // skips the line.
    return false;
}

/// A host that does not know an optional property lacks that feature: an information line,
/// no failure.
bool host_lacks_optional(OfxStatus status, const char* name) {
    // Both conditions are needed. An optional property failing with any other status, or a
    // required property the host does not know, still counts as a failure.
    if ((status != kOfxStatErrUnknown && status != kOfxStatErrUnsupported) || !Private::isOptionalProperty(name))
        return false;
    if (first_note(name))
        Log::print("Host does not support property %s (status %s); going on without it.", name,
                   mapStatusToString(status));
    // Returns true even after the first note, so later calls stay quiet and still return without
    // error.
    return true;
}

/// A read the caller may go without: the default value, and an information line instead of an
/// error.
void note_missing_value(OfxStatus status, const char* name) {
    if (first_note(name))
        Log::print("Host gave no value for property %s (status %s); going on with the default.", name,
                   mapStatusToString(status));
}

} // namespace

namespace Private {

void appendString(const PropertySet& props, const char* name, const char* text) {
    // Writing at the current dimension appends: with two entries, the text goes to index 2 and the
    // list grows to three.
    const int n = props.propGetDimension(name);
    if (text) props.propSetString(name, text, n);
}

} // namespace Private

void throwPropertyException(OfxStatus status, const std::string& name) {
    switch (status) {
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyNo:
    // Reply statuses are not failures here, so the caller continues.
    case kOfxStatReplyDefault: return;
    case kOfxStatErrUnknown:
    case kOfxStatErrUnsupported: throw Exception::PropertyUnknownToHost(name);
    // An out-of-memory answer becomes std::bad_alloc, the standard allocation failure.
    case kOfxStatErrMemory: throw std::bad_alloc();
    case kOfxStatErrValue: throw Exception::PropertyValueIllegalToHost(name);
    // Every other status goes to the general suite exception mapping.
    default: throwSuiteStatusException(status);
    }
}

void PropertySet::propSetPointer(const char* name, void* value, int index, bool throwOnFailure) const {
    const OfxStatus status = Private::propertySuite().propSetPointer(handle_, name, index, value);
    if (status == kOfxStatOK || host_lacks_optional(status, name)) return;
    Log::error(true, "Failed on setting pointer property %s[%d] to %p, host returned status %s;", name, index, value,
               mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetString(const char* name, const std::string& value, int index, bool throwOnFailure) const {
    const OfxStatus status = Private::propertySuite().propSetString(handle_, name, index, value.c_str());
    if (status == kOfxStatOK || host_lacks_optional(status, name)) return;
    Log::error(true, "Failed on setting string property %s[%d] to %s, host returned status %s;", name, index,
               value.c_str(), mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetDouble(const char* name, double value, int index, bool throwOnFailure) const {
    const OfxStatus status = Private::propertySuite().propSetDouble(handle_, name, index, value);
    if (status == kOfxStatOK || host_lacks_optional(status, name)) return;
    Log::error(true, "Failed on setting double property %s[%d] to %lf, host returned status %s;", name, index, value,
               mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetInt(const char* name, int value, int index, bool throwOnFailure) const {
    const OfxStatus status = Private::propertySuite().propSetInt(handle_, name, index, value);
    if (status == kOfxStatOK || host_lacks_optional(status, name)) return;
    Log::error(true, "Failed on setting int property %s[%d] to %d, host returned status %s (%d);", name, index, value,
               mapStatusToString(status), status);
    raise_if(throwOnFailure, status, name);
}

void* PropertySet::propGetPointer(const char* name, int index, bool throwOnFailure) const {
    void* value = nullptr;
    const OfxStatus status = Private::propertySuite().propGetPointer(handle_, name, index, &value);
    // Pointer reads write no log line in either case.
    if (status != kOfxStatOK) {
        raise_if(throwOnFailure, status, name);
        return nullptr;
    }
    return value;
}

std::string PropertySet::propGetString(const char* name, int index, bool throwOnFailure) const {
    char* value = nullptr;
    const OfxStatus status = Private::propertySuite().propGetString(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        // Without throwOnFailure, a failed read is expected: it writes at most one information
        // line and then returns the empty default.
        if (!throwOnFailure) {
            note_missing_value(status, name);
            return {};
        }
        Log::error(true, "Failed on getting string property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        // A reply status such as kOfxStatReplyDefault makes throwPropertyException return. The
        // error line is then written and the default returned without raising.
        throwPropertyException(status, name);
        return {};
    }
    // A successful call that leaves the pointer null still yields an empty string.
    return value ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* name, int index, bool throwOnFailure) const {
    double value = 0.0;
    const OfxStatus status = Private::propertySuite().propGetDouble(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        if (!throwOnFailure) {
            note_missing_value(status, name);
            return 0.0;
        }
        Log::error(true, "Failed on getting double property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        throwPropertyException(status, name);
        return 0.0;
    }
    return value;
}

int PropertySet::propGetInt(const char* name, int index, bool throwOnFailure) const {
    int value = 0;
    const OfxStatus status = Private::propertySuite().propGetInt(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        if (!throwOnFailure) {
            note_missing_value(status, name);
            return 0;
        }
        Log::error(true, "Failed on getting int property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        throwPropertyException(status, name);
        return 0;
    }
    return value;
}

int PropertySet::propGetDimension(const char* name, bool throwOnFailure) const {
    int count = 0;
    const OfxStatus status = Private::propertySuite().propGetDimension(handle_, name, &count);
    if (status != kOfxStatOK) {
        if (!throwOnFailure) {
            note_missing_value(status, name);
            return 0;
        }
        Log::error(true, "Failed on fetching dimension for property %s, host returned status %s.", name,
                   mapStatusToString(status));
        throwPropertyException(status, name);
        return 0;
    }
    return count;
}

void PropertySet::propReset(const char* name) const {
    // Unlike the other calls, a reset has no throwOnFailure choice: every failure is logged and
    // passed to throwPropertyException.
    const OfxStatus status = Private::propertySuite().propReset(handle_, name);
    if (status == kOfxStatOK) return;
    Log::error(true, "Failed on reseting property %s to its defaults, host returned status %s.", name,
               mapStatusToString(status));
    throwPropertyException(status, name);
}

} // namespace OFX
