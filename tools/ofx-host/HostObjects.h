#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/PropertySet.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvell::ofx::host {

class Host;
class Instance;

/// One parameter (descriptor or instance); its handle is this object's address.
struct Param {
    std::string name;
    std::string type; ///< the host type name, "OfxParamTypeDouble"
    std::unique_ptr<PropertySet> props;
    mutable std::mutex mutex;
    std::vector<double> numbers; ///< int, boolean, choice, double and 2D values
    std::string text;            ///< string and string-choice values

    OfxParamHandle handle() { return reinterpret_cast<OfxParamHandle>(this); }
    static Param* from(OfxParamHandle handle) { return reinterpret_cast<Param*>(handle); }
};

/// The parameters of one effect, in definition order.
struct ParamSet {
    std::unique_ptr<PropertySet> props;
    std::map<std::string, std::unique_ptr<Param>> params;
    std::vector<std::string> order;
    bool is_descriptor = true;

    OfxParamSetHandle handle() { return reinterpret_cast<OfxParamSetHandle>(this); }
    static ParamSet* from(OfxParamSetHandle handle) { return reinterpret_cast<ParamSet*>(handle); }
    Param* find(const std::string& name) const {
        const auto found = params.find(name);
        return found == params.end() ? nullptr : found->second.get();
    }
};

struct Effect;

/// One clip (descriptor or instance).
struct Clip {
    Effect* owner = nullptr;
    std::string name;
    std::unique_ptr<PropertySet> props;

    OfxImageClipHandle handle() { return reinterpret_cast<OfxImageClipHandle>(this); }
    static Clip* from(OfxImageClipHandle handle) { return reinterpret_cast<Clip*>(handle); }
};

/// An effect descriptor or instance; its handle is this object's address.
struct Effect {
    Host* host = nullptr;
    bool is_descriptor = true;
    Instance* instance = nullptr; ///< set for instances
    std::unique_ptr<PropertySet> props;
    ParamSet params;
    std::map<std::string, std::unique_ptr<Clip>> clips;
    std::vector<std::string> clip_order;

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    static Effect* from(OfxImageEffectHandle handle) { return reinterpret_cast<Effect*>(handle); }
    static Effect* from(const void* handle) { return static_cast<Effect*>(const_cast<void*>(handle)); }
};

} // namespace korvell::ofx::host
