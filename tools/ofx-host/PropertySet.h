#pragma once

#include "ofx/api/OfxCore.h"

#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace korvell::ofx::host {

enum class PropertyType { Int, Double, String, Pointer };

/// One entry of an object's schema: the property's type, its dimension (0: any number of
/// values) and the values it starts with and returns to on reset.
struct PropertyDef {
    std::string name;
    PropertyType type;
    int dimension;
    std::vector<int> ints{};
    std::vector<double> doubles{};
    std::vector<std::string> strings{};
    std::vector<void*> pointers{};
    /// Only the host writes it; a plug-in's write answers kOfxStatErrUnsupported.
    bool read_only = false;
};

using PropertySchema = std::vector<PropertyDef>;

/// A typed property set as a host keeps it: only properties of its schema exist, each with its
/// type and dimension, and each call answers the status a strict host would. Calls from several
/// threads are serialised per set.
class PropertySet {
public:
    PropertySet(std::string kind, const PropertySchema& schema);
    PropertySet(const PropertySet&) = delete;
    PropertySet& operator=(const PropertySet&) = delete;

    /// The handle given to plug-ins; the set outlives every use the host allows of it.
    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    static PropertySet* from(OfxPropertySetHandle handle) { return reinterpret_cast<PropertySet*>(handle); }
    const std::string& kind() const { return kind_; }

    /// Adds or replaces a property (tests that build unusual hosts; clip-specific outArgs).
    void define(const PropertyDef& def);
    /// Removes a property, as a host that does not know it.
    void remove(const std::string& name);
    bool has(const std::string& name) const;
    /// Called with the property's name after each reset a plug-in makes in this set, as the host
    /// reacts to it. Set before the plug-in sees the set.
    void on_plugin_reset(std::function<void(const std::string& name)> reaction) {
        on_plugin_reset_ = std::move(reaction);
    }

    // Plug-in side (the property suite), plus `from_plugin` checks of read-only properties.
    OfxStatus set_int(const std::string& name, int index, int value, bool from_plugin = false);
    OfxStatus set_double(const std::string& name, int index, double value, bool from_plugin = false);
    OfxStatus set_string(const std::string& name, int index, const std::string& value, bool from_plugin = false);
    OfxStatus set_pointer(const std::string& name, int index, void* value, bool from_plugin = false);
    OfxStatus get_int(const std::string& name, int index, int& value) const;
    OfxStatus get_double(const std::string& name, int index, double& value) const;
    /// The pointer stays valid until the property is written again.
    OfxStatus get_string(const std::string& name, int index, const char*& value) const;
    OfxStatus get_pointer(const std::string& name, int index, void*& value) const;
    OfxStatus get_dimension(const std::string& name, int& count) const;
    OfxStatus reset(const std::string& name, bool from_plugin = false);

    // Host-side conveniences: the value, or the given fallback when absent.
    int int_value(const std::string& name, int index = 0, int fallback = 0) const;
    double double_value(const std::string& name, int index = 0, double fallback = 0) const;
    std::string string_value(const std::string& name, int index = 0, const std::string& fallback = {}) const;
    void* pointer_value(const std::string& name, int index = 0) const;
    std::vector<std::string> strings(const std::string& name) const;
    std::vector<double> doubles(const std::string& name) const;
    std::vector<int> ints(const std::string& name) const;

    /// Every property of this set: for copying a descriptor's properties into an instance.
    std::vector<PropertyDef> snapshot() const;

    /// Statuses forced onto every call naming a property (a host that lacks or refuses it);
    /// shared by all sets of one host.
    static void set_faults(const std::map<std::string, OfxStatus>* faults);

private:
    struct Property {
        PropertyDef def;
        std::size_t size() const;
    };
    template <typename T>
    OfxStatus set(const std::string& name, int index, PropertyType type, T value, bool from_plugin);
    template <typename T>
    OfxStatus get(const std::string& name, int index, PropertyType type, T& value) const;
    const Property* find(const std::string& name) const;
    Property* find(const std::string& name);
    static OfxStatus fault(const std::string& name);

    std::string kind_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, Property> properties_;
    std::function<void(const std::string&)> on_plugin_reset_;
};

} // namespace korvell::ofx::host
