/*
 * Stores typed, named property values for the host's objects and answers the get, set, reset and
 * dimension calls that plug-ins make, alongside reads done by the host itself. Each set starts
 * from a schema of definitions whose value vectors hold the current values. A shared mutex lets
 * readers in together, while sets, defines and removes take it alone. One process-wide fault
 * table, when installed, makes plug-in calls on listed names return a chosen status before any
 * lookup; host-side value reads bypass it. A plug-in's reset calls the set's reset handler after
 * the lock is released.
 */
#include "tools/ofx-host/PropertySet.h"

#include <atomic>

namespace korvell::ofx::host {

namespace {

// Shared by every PropertySet. Being atomic, installing or clearing the table while other threads
// read is a single pointer swap. Only the pointer is stored, so the map must outlive its use.
std::atomic<const std::map<std::string, OfxStatus>*> g_faults{nullptr};

// Picks a definition's value vector that matches the C++ type. Only the four specialisations below
// are defined.
template <typename T>
std::vector<T>& values_of(PropertyDef& def);
template <>
std::vector<int>& values_of<int>(PropertyDef& def) { return def.ints; }
template <>
std::vector<double>& values_of<double>(PropertyDef& def) { return def.doubles; }
template <>
std::vector<std::string>& values_of<std::string>(PropertyDef& def) { return def.strings; }
template <>
std::vector<void*>& values_of<void*>(PropertyDef& def) { return def.pointers; }

// The const form reuses the non-const specialisations and only reads through the reference it
// returns.
template <typename T>
const std::vector<T>& values_of(const PropertyDef& def) { return values_of<T>(const_cast<PropertyDef&>(def)); }

} // namespace

// Counts the values in the vector that matches the declared type; get_dimension reports this
// count.
std::size_t PropertySet::Property::size() const {
    switch (def.type) {
    case PropertyType::Int: return def.ints.size();
    case PropertyType::Double: return def.doubles.size();
    case PropertyType::String: return def.strings.size();
    case PropertyType::Pointer: return def.pointers.size();
    }
    return 0;
}

PropertySet::PropertySet(std::string kind, const PropertySchema& schema) : kind_(std::move(kind)) {
    // Each definition is copied with its default values. A name repeated in the schema keeps its
    // last definition.
    for (const auto& def : schema) properties_[def.name] = Property{def};
}

void PropertySet::set_faults(const std::map<std::string, OfxStatus>* faults) { g_faults = faults; }

OfxStatus PropertySet::fault(const std::string& name) {
    const auto* faults = g_faults.load();
    if (!faults) return kOfxStatOK;
    const auto found = faults->find(name);
    return found == faults->end() ? kOfxStatOK : found->second;
}

void PropertySet::define(const PropertyDef& def) {
    std::unique_lock lock(mutex_);
    // An existing property of the same name is replaced whole, and its current values are lost.
    properties_[def.name] = Property{def};
}

void PropertySet::remove(const std::string& name) {
    std::unique_lock lock(mutex_);
    properties_.erase(name);
}

bool PropertySet::has(const std::string& name) const {
    std::shared_lock lock(mutex_);
    return properties_.contains(name);
}

// Both find overloads expect the caller to already hold mutex_.
const PropertySet::Property* PropertySet::find(const std::string& name) const {
    const auto found = properties_.find(name);
    return found == properties_.end() ? nullptr : &found->second;
}

PropertySet::Property* PropertySet::find(const std::string& name) {
    const auto found = properties_.find(name);
    return found == properties_.end() ? nullptr : &found->second;
}

template <typename T>
OfxStatus PropertySet::set(const std::string& name, int index, PropertyType type, T value, bool from_plugin) {
    // A listed fault wins over everything, even for names the set lacks. Because kOfxStatOK is
    // zero, only a non-OK entry returns here.
    if (const OfxStatus forced = fault(name)) return forced;
    std::unique_lock lock(mutex_);
    Property* property = find(name);
    if (!property) return kOfxStatErrUnknown;
    if (property->def.type != type) return kOfxStatErrValue;
    // Read-only blocks only plug-in writes; the host still sets such properties by passing
    // from_plugin false.
    if (from_plugin && property->def.read_only) return kOfxStatErrUnsupported;
    if (index < 0) return kOfxStatErrBadIndex;
    auto& values = values_of<T>(property->def);
    const auto at = static_cast<std::size_t>(index);
    // With a fixed dimension, any index below it is valid, and the vector is first padded with
    // default values. For example, an int property of dimension 3 with no values becomes {0, v, 0}
    // after setting index 1.
    if (property->def.dimension > 0) {
        if (index >= property->def.dimension) return kOfxStatErrBadIndex;
        if (values.size() < static_cast<std::size_t>(property->def.dimension))
            values.resize(static_cast<std::size_t>(property->def.dimension));
    } else if (at > values.size()) {
        return kOfxStatErrBadIndex; // variable lists grow one value at a time
    } else if (at == values.size()) {
        values.emplace_back();
    }
    values[at] = std::move(value);
    return kOfxStatOK;
}

template <typename T>
OfxStatus PropertySet::get(const std::string& name, int index, PropertyType type, T& value) const {
    if (const OfxStatus forced = fault(name)) return forced;
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    if (!property) return kOfxStatErrUnknown;
    if (property->def.type != type) return kOfxStatErrValue;
    const auto& values = values_of<T>(property->def);
    // Unlike set, a read never pads. A fixed-dimension property with fewer stored values than its
    // dimension reports bad index past them.
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return kOfxStatErrBadIndex;
    value = values[static_cast<std::size_t>(index)];
    return kOfxStatOK;
}

OfxStatus PropertySet::set_int(const std::string& name, int index, int value, bool from_plugin) {
    return set<int>(name, index, PropertyType::Int, value, from_plugin);
}
OfxStatus PropertySet::set_double(const std::string& name, int index, double value, bool from_plugin) {
    return set<double>(name, index, PropertyType::Double, value, from_plugin);
}
OfxStatus PropertySet::set_string(const std::string& name, int index, const std::string& value, bool from_plugin) {
    return set<std::string>(name, index, PropertyType::String, value, from_plugin);
}
OfxStatus PropertySet::set_pointer(const std::string& name, int index, void* value, bool from_plugin) {
    return set<void*>(name, index, PropertyType::Pointer, value, from_plugin);
}
OfxStatus PropertySet::get_int(const std::string& name, int index, int& value) const {
    return get<int>(name, index, PropertyType::Int, value);
}
OfxStatus PropertySet::get_double(const std::string& name, int index, double& value) const {
    return get<double>(name, index, PropertyType::Double, value);
}
OfxStatus PropertySet::get_pointer(const std::string& name, int index, void*& value) const {
    return get<void*>(name, index, PropertyType::Pointer, value);
}

OfxStatus PropertySet::get_string(const std::string& name, int index, const char*& value) const {
    if (const OfxStatus forced = fault(name)) return forced;
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    if (!property) return kOfxStatErrUnknown;
    if (property->def.type != PropertyType::String) return kOfxStatErrValue;
    const auto& values = property->def.strings;
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return kOfxStatErrBadIndex;
    // The pointer refers to the stored string, so it stays valid only until that value is next set
    // or reset, or the property is removed or redefined.
    value = values[static_cast<std::size_t>(index)].c_str();
    return kOfxStatOK;
}

OfxStatus PropertySet::get_dimension(const std::string& name, int& count) const {
    if (const OfxStatus forced = fault(name)) return forced;
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    if (!property) return kOfxStatErrUnknown;
    // Reports the number of stored values, not the declared dimension; a variable list that was
    // never set reports 0.
    count = static_cast<int>(property->size());
    return kOfxStatOK;
}

OfxStatus PropertySet::reset(const std::string& name, bool from_plugin) {
    if (const OfxStatus forced = fault(name)) return forced;
    {
        std::unique_lock lock(mutex_);
        Property* property = find(name);
        if (!property) return kOfxStatErrUnknown;
        if (from_plugin && property->def.read_only) return kOfxStatErrUnsupported;
        // A reset returns to the schema's default; lists without a default become empty.
        property->def.ints.clear();
        property->def.doubles.clear();
        property->def.strings.clear();
        property->def.pointers.clear();
        // Fixed-dimension properties come back as that many default-constructed values (0, 0.0,
        // empty strings, null pointers); variable lists stay empty.
        if (property->def.dimension > 0) {
            const auto n = static_cast<std::size_t>(property->def.dimension);
            switch (property->def.type) {
            case PropertyType::Int: property->def.ints.resize(n); break;
            case PropertyType::Double: property->def.doubles.resize(n); break;
            case PropertyType::String: property->def.strings.resize(n); break;
            case PropertyType::Pointer: property->def.pointers.resize(n); break;
            }
        }
    }
    // Outside the lock: the host's reaction may read this set.
    if (from_plugin && on_plugin_reset_) on_plugin_reset_(name);
    return kOfxStatOK;
}

// Host-side reads see the stored values: forced faults only affect what plug-ins see.
template <typename T>
static T stored_value(const PropertyDef* def, PropertyType type, int index, T fallback) {
    // A missing property, a wrong type, a negative index or an index past the stored values all
    // give the fallback, with no status.
    if (!def || def->type != type || index < 0) return fallback;
    const auto& values = values_of<T>(*def);
    return static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : fallback;
}

int PropertySet::int_value(const std::string& name, int index, int fallback) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return stored_value<int>(property ? &property->def : nullptr, PropertyType::Int, index, fallback);
}

double PropertySet::double_value(const std::string& name, int index, double fallback) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return stored_value<double>(property ? &property->def : nullptr, PropertyType::Double, index, fallback);
}

// Returns a copy, so unlike get_string the result does not change when the property changes later.
std::string PropertySet::string_value(const std::string& name, int index, const std::string& fallback) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return stored_value<std::string>(property ? &property->def : nullptr, PropertyType::String, index, fallback);
}

void* PropertySet::pointer_value(const std::string& name, int index) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return stored_value<void*>(property ? &property->def : nullptr, PropertyType::Pointer, index, nullptr);
}

// These whole-vector copies are empty for a missing name. They read the named vector without
// checking the property's declared type.
std::vector<std::string> PropertySet::strings(const std::string& name) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return property ? property->def.strings : std::vector<std::string>{};
}

std::vector<double> PropertySet::doubles(const std::string& name) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return property ? property->def.doubles : std::vector<double>{};
}

std::vector<int> PropertySet::ints(const std::string& name) const {
    std::shared_lock lock(mutex_);
    const Property* property = find(name);
    return property ? property->def.ints : std::vector<int>{};
}

// Copies every definition with its current values under one shared lock, so no write can land
// partway through the copy.
std::vector<PropertyDef> PropertySet::snapshot() const {
    std::shared_lock lock(mutex_);
    std::vector<PropertyDef> defs;
    for (const auto& [name, property] : properties_) defs.push_back(property.def);
    return defs;
}

} // namespace korvell::ofx::host
