/*
 * Wraps the host property suite for one property set handle. Each setter and getter makes one
 * suite call and returns at once on kOfxStatOK. Otherwise most of them log the failure, and only
 * when throwOnFailure is set do they turn the status into an exception through
 * throwPropertyException. When no exception is raised, getters return a zero, null or empty value
 * that callers cannot tell apart from a real one.
 */
#include "ofx/support/OfxPropertySet.h"

#include "ofx/support/OfxExceptions.h"
#include "ofx/support/OfxHostSuites.h"
#include "ofx/support/OfxLog.h"

#include <new>

namespace OFX {

namespace {

OfxPropertySuiteV1& property_suite() {
    auto* suite = Private::suites().property;
    // Only reachable when a plug-in touches properties before the host loaded it.
    if (!suite) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suite;
}

// Gives each accessor a single failure path while the caller decides whether a failed status is
// fatal.
void raise_if(bool throwOnFailure, OfxStatus status, const char* name) {
    if (throwOnFailure) throwPropertyException(status, name);
}

} // namespace

void throwPropertyException(OfxStatus status, const std::string& name) {
    // Maps a host status to the exception callers catch. The three reply statuses count as success
    // and return, and any status not named below falls to the general suite-status mapping.
    switch (status) {
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyNo:
    case kOfxStatReplyDefault: return;
    case kOfxStatErrUnknown:
    case kOfxStatErrUnsupported: throw Exception::PropertyUnknownToHost(name);
    case kOfxStatErrMemory: throw std::bad_alloc();
    case kOfxStatErrValue: throw Exception::PropertyValueIllegalToHost(name);
    default: throwSuiteStatusException(status);
    }
}

void PropertySet::propSetPointer(const char* name, void* value, int index, bool throwOnFailure) const {
    const OfxStatus status = property_suite().propSetPointer(handle_, name, index, value);
    if (status == kOfxStatOK) return;
    Log::error(true, "Failed on setting pointer property %s[%d] to %p, host returned status %s;", name, index, value,
               mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetString(const char* name, const std::string& value, int index, bool throwOnFailure) const {
    const OfxStatus status = property_suite().propSetString(handle_, name, index, value.c_str());
    if (status == kOfxStatOK) return;
    Log::error(true, "Failed on setting string property %s[%d] to %s, host returned status %s;", name, index,
               value.c_str(), mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetDouble(const char* name, double value, int index, bool throwOnFailure) const {
    const OfxStatus status = property_suite().propSetDouble(handle_, name, index, value);
    if (status == kOfxStatOK) return;
    Log::error(true, "Failed on setting double property %s[%d] to %lf, host returned status %s;", name, index, value,
               mapStatusToString(status));
    raise_if(throwOnFailure, status, name);
}

void PropertySet::propSetInt(const char* name, int value, int index, bool throwOnFailure) const {
    const OfxStatus status = property_suite().propSetInt(handle_, name, index, value);
    if (status == kOfxStatOK) return;
    // Unlike the other setters, this log line also prints the raw numeric status next to its name.
    Log::error(true, "Failed on setting int property %s[%d] to %d, host returned status %s (%d);", name, index, value,
               mapStatusToString(status), status);
    raise_if(throwOnFailure, status, name);
}

void* PropertySet::propGetPointer(const char* name, int index, bool throwOnFailure) const {
    void* value = nullptr;
    const OfxStatus status = property_suite().propGetPointer(handle_, name, index, &value);
    // This getter does not log on failure, and with throwOnFailure false it returns nullptr.
    if (status != kOfxStatOK) {
        raise_if(throwOnFailure, status, name);
        return nullptr;
    }
    return value;
}

std::string PropertySet::propGetString(const char* name, int index, bool throwOnFailure) const {
    char* value = nullptr;
    const OfxStatus status = property_suite().propGetString(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        Log::error(true, "Failed on getting string property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        raise_if(throwOnFailure, status, name);
        return {};
    }
    // A successful call can still hand back null, which becomes an empty string. The host's text
    // is copied, so the result does not depend on how long the host keeps it.
    return value ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* name, int index, bool throwOnFailure) const {
    double value = 0.0;
    const OfxStatus status = property_suite().propGetDouble(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        Log::error(true, "Failed on getting double property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        raise_if(throwOnFailure, status, name);
        return 0.0;
    }
    return value;
}

int PropertySet::propGetInt(const char* name, int index, bool throwOnFailure) const {
    int value = 0;
    const OfxStatus status = property_suite().propGetInt(handle_, name, index, &value);
    if (status != kOfxStatOK) {
        Log::error(true, "Failed on getting int property %s[%d], host returned status %s;", name, index,
                   mapStatusToString(status));
        raise_if(throwOnFailure, status, name);
        return 0;
    }
    return value;
}

int PropertySet::propGetDimension(const char* name, bool throwOnFailure) const {
    int count = 0;
    const OfxStatus status = property_suite().propGetDimension(handle_, name, &count);
    // On failure the count is 0, so callers such as getNOptions see an empty list instead of an
    // error unless throwOnFailure is set.
    if (status != kOfxStatOK) {
        Log::error(true, "Failed on fetching dimension for property %s, host returned status %s.", name,
                   mapStatusToString(status));
        raise_if(throwOnFailure, status, name);
        return 0;
    }
    return count;
}

void PropertySet::propReset(const char* name) const {
    // There is no throwOnFailure here. Any status other than kOfxStatOK is logged and then passed
    // to throwPropertyException, which throws for errors but returns silently for reply statuses.
    const OfxStatus status = property_suite().propReset(handle_, name);
    if (status == kOfxStatOK) return;
    Log::error(true, "Failed on reseting property %s to its defaults, host returned status %s.", name,
               mapStatusToString(status));
    throwPropertyException(status, name);
}

} // namespace OFX
