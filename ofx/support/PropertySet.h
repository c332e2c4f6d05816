#pragma once

#include "ofx/api/OfxCore.h"

#include <string>

namespace OFX {

/// Typed access to one host property set. Copies share the handle; nothing is owned.
/// A failing host answer writes an error line to the OFX log (not for pointer reads) and, when
/// `throwOnFailure` is set, raises the exception of `throwPropertyException`. Two answers are no
/// failure: a write of an optional property (`Private::isOptionalProperty`) that the host does not
/// know, and a read made without `throwOnFailure`; each returns quietly, with at most one
/// information line per property name in the process.
class PropertySet {
public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}
    virtual ~PropertySet() = default;
    PropertySet(const PropertySet&) = default;
    PropertySet& operator=(const PropertySet&) = default;

    void propSetHandle(OfxPropertySetHandle handle) { handle_ = handle; }
    OfxPropertySetHandle propSetHandle() const { return handle_; }

    void propSetPointer(const char* name, void* value, int index = 0, bool throwOnFailure = true) const;
    void propSetString(const char* name, const std::string& value, int index = 0, bool throwOnFailure = true) const;
    void propSetDouble(const char* name, double value, int index = 0, bool throwOnFailure = true) const;
    void propSetInt(const char* name, int value, int index = 0, bool throwOnFailure = true) const;

    void* propGetPointer(const char* name, int index = 0, bool throwOnFailure = true) const;
    std::string propGetString(const char* name, int index = 0, bool throwOnFailure = true) const;
    double propGetDouble(const char* name, int index = 0, bool throwOnFailure = true) const;
    int propGetInt(const char* name, int index = 0, bool throwOnFailure = true) const;
    int propGetDimension(const char* name, bool throwOnFailure = true) const;
    void propReset(const char* name) const;

private:
    OfxPropertySetHandle handle_;
};

/// Maps a property call's failing status to its exception (unknown property, illegal value,
/// out of memory, else a suite exception); returns for success and replies.
void throwPropertyException(OfxStatus status, const std::string& name);

namespace Private {
/// Appends `text` at the end of a list property; a null text (a value outside a text map)
/// writes nothing, but the dimension is still read.
void appendString(const PropertySet& props, const char* name, const char* text);
} // namespace Private

} // namespace OFX
