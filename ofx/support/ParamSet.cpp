/*
 * Gives an effect instance typed, cached access to its host parameters. A fetch looks in a
 * per-name cache first. Otherwise it asks the host for the handle, checks the host's type string
 * against the requested kind, and stores a parameter object that the set owns. `setParamSetHandle`
 * must run before fetches and existence checks, because both pass the stored handle to the host.
 * Option ids of string choices are copied at construction from the description that a thread-local
 * scope names.
 */
#include "ofx/support/ParamSet.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ParamSetDescriptor.h"

namespace OFX {

namespace {

// Being thread-local, it cannot show an instance built on one thread the description of another
// thread. It is null outside any scope.
thread_local const ParamSetDescriptor* t_instance_descriptor = nullptr;

} // namespace

namespace Private {

InstanceDescriptorScope::InstanceDescriptorScope(const ParamSetDescriptor* descriptor)
    : previous_(t_instance_descriptor) {
    t_instance_descriptor = descriptor;
}

InstanceDescriptorScope::~InstanceDescriptorScope() { t_instance_descriptor = previous_; }

} // namespace Private

ParamSet::ParamSet() {
    // The ids are copied once here. A set built outside any scope keeps an empty map, so every
    // later lookup of described ids returns null.
    if (t_instance_descriptor) _describedChoiceIds = t_instance_descriptor->getChoiceOptionIds();
}

const std::vector<std::string>* ParamSet::getDescribedChoiceIds(const std::string& name) const {
    const auto found = _describedChoiceIds.find(name);
    return found == _describedChoiceIds.end() ? nullptr : &found->second;
}

void ParamSet::setParamSetHandle(OfxParamSetHandle handle) {
    _paramSetHandle = handle;
    if (!handle) {
        _paramSetProps.propSetHandle(nullptr);
        return;
    }
    // The property set is replaced before the status is checked. A failing host call therefore
    // still leaves whatever handle the call wrote, or null if it wrote none, and then raises.
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::parameterSuite().paramSetGetPropertySet(handle, &props);
    _paramSetProps.propSetHandle(props);
    throwSuiteStatusException(status);
}

bool ParamSet::paramExists(const std::string& name) const {
    auto* suite = Private::suites().parameter;
    // Reading the suite pointer directly means a missing parameter suite answers false instead of
    // reaching the host.
    if (!suite) return false;
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    return suite->paramGetHandle(_paramSetHandle, name.c_str(), &handle, &props) == kOfxStatOK;
}

Param* ParamSet::findPreviouslyFetchedParam(const std::string& name) const {
    const auto found = _fetchedParams.find(name);
    return found == _fetchedParams.end() ? nullptr : found->second.get();
}

OfxParamHandle ParamSet::fetchRawParam(const std::string& name, ParamTypeEnum type) {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(Private::parameterSuite().paramGetHandle(_paramSetHandle, name.c_str(), &handle, &props));
    const std::string hostType = PropertySet(props).propGetString(kOfxParamPropType);
    if (hostType != Private::hostParamType(type))
        throw Exception::TypeRequest("Parameter exists but is of the wrong type");
    return handle;
}

template <typename Parameter>
Parameter* ParamSet::fetch(const std::string& name, ParamTypeEnum type) {
    // The cache is keyed by name alone, so fetchIntParam("gain") followed by
    // fetchDoubleParam("gain") throws here without asking the host. The static_cast below relies
    // on this type check.
    if (auto* existing = findPreviouslyFetchedParam(name)) {
        if (existing->getType() != type)
            throw Exception::TypeRequest("Fetching param and attempting to return the wrong type");
        return static_cast<Parameter*>(existing);
    }
    OfxParamHandle handle = fetchRawParam(name, type);
    auto param = std::make_unique<Parameter>(this, name, type, handle);
    auto* raw = param.get();
    _fetchedParams.emplace(name, std::move(param));
    return raw;
}

IntParam* ParamSet::fetchIntParam(const std::string& name) { return fetch<IntParam>(name, eIntParam); }

DoubleParam* ParamSet::fetchDoubleParam(const std::string& name) { return fetch<DoubleParam>(name, eDoubleParam); }

Double2DParam* ParamSet::fetchDouble2DParam(const std::string& name) {
    return fetch<Double2DParam>(name, eDouble2DParam);
}

StringParam* ParamSet::fetchStringParam(const std::string& name) { return fetch<StringParam>(name, eStringParam); }

BooleanParam* ParamSet::fetchBooleanParam(const std::string& name) { return fetch<BooleanParam>(name, eBooleanParam); }

ChoiceParam* ParamSet::fetchChoiceParam(const std::string& name) { return fetch<ChoiceParam>(name, eChoiceParam); }

StrChoiceParam* ParamSet::fetchStrChoiceParam(const std::string& name) {
    return fetch<StrChoiceParam>(name, eStrChoiceParam);
}

PushButtonParam* ParamSet::fetchPushButtonParam(const std::string& name) {
    return fetch<PushButtonParam>(name, ePushButtonParam);
}

} // namespace OFX
