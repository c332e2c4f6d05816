/*
 * Defines the parameters of an effect description with the host and owns one descriptor object per
 * name. When the name already exists with the same kind, a define call returns the cached
 * descriptor; when it exists with another kind, the call returns null. Otherwise it asks the
 * host's parameter suite to define the name and stores the result only after the host succeeds.
 * `setParamSetHandle` must come first, since every definition passes the stored handle to the
 * host.
 */
#include "ofx/support/ParamSetDescriptor.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"

namespace OFX {

void ParamSetDescriptor::setParamSetHandle(OfxParamSetHandle handle) {
    _paramSetHandle = handle;
    if (!handle) {
        _paramSetProps.propSetHandle(nullptr);
        return;
    }
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::parameterSuite().paramSetGetPropertySet(handle, &props);
    // As in the instance set, the property handle is stored before the status is checked, and it
    // may be null when the host fails.
    _paramSetProps.propSetHandle(props);
    throwSuiteStatusException(status);
}

ParamDescriptor* ParamSetDescriptor::findPreviouslyDefinedParam(const std::string& name) const {
    const auto found = _definedParams.find(name);
    return found == _definedParams.end() ? nullptr : found->second.get();
}

std::map<std::string, std::vector<std::string>> ParamSetDescriptor::getChoiceOptionIds() const {
    std::map<std::string, std::vector<std::string>> ids;
    // Only string-choice descriptors that hold an option table contribute. The result is a fresh
    // map of copied ids, which ParamSet keeps even if this descriptor changes later.
    for (const auto& [name, descriptor] : _definedParams) {
        if (descriptor->getType() != eStrChoiceParam) continue;
        // The static_cast relies on the type check above: only eStrChoiceParam entries reach it.
        if (const auto* options = static_cast<const StrChoiceParamDescriptor&>(*descriptor).getChoiceOptions())
            ids.emplace(name, options->ids());
    }
    return ids;
}

OfxPropertySetHandle ParamSetDescriptor::defineRawParam(const std::string& name, ParamTypeEnum type) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status =
        Private::parameterSuite().paramDefine(_paramSetHandle, Private::hostParamType(type), name.c_str(), &props);
    // Throwing here, before the descriptor exists, keeps the map free of names the host refused.
    throwSuiteStatusException(status);
    return props;
}

template <typename Descriptor>
Descriptor* ParamSetDescriptor::define(const std::string& name, ParamTypeEnum type) {
    // A repeated name never reaches the host again: definePageParam("x") after defineIntParam("x")
    // returns null.
    if (auto* existing = findPreviouslyDefinedParam(name))
        return existing->getType() == type ? static_cast<Descriptor*>(existing) : nullptr;
    OfxPropertySetHandle props = defineRawParam(name, type);
    auto descriptor = std::make_unique<Descriptor>(name, type, props);
    auto* raw = descriptor.get();
    _definedParams.emplace(name, std::move(descriptor));
    return raw;
}

IntParamDescriptor* ParamSetDescriptor::defineIntParam(const std::string& name) {
    return define<IntParamDescriptor>(name, eIntParam);
}

DoubleParamDescriptor* ParamSetDescriptor::defineDoubleParam(const std::string& name) {
    return define<DoubleParamDescriptor>(name, eDoubleParam);
}

Double2DParamDescriptor* ParamSetDescriptor::defineDouble2DParam(const std::string& name) {
    return define<Double2DParamDescriptor>(name, eDouble2DParam);
}

StringParamDescriptor* ParamSetDescriptor::defineStringParam(const std::string& name) {
    return define<StringParamDescriptor>(name, eStringParam);
}

BooleanParamDescriptor* ParamSetDescriptor::defineBooleanParam(const std::string& name) {
    return define<BooleanParamDescriptor>(name, eBooleanParam);
}

ChoiceParamDescriptor* ParamSetDescriptor::defineChoiceParam(const std::string& name) {
    return define<ChoiceParamDescriptor>(name, eChoiceParam);
}

StrChoiceParamDescriptor* ParamSetDescriptor::defineStrChoiceParam(const std::string& name) {
    return define<StrChoiceParamDescriptor>(name, eStrChoiceParam);
}

PageParamDescriptor* ParamSetDescriptor::definePageParam(const std::string& name) {
    return define<PageParamDescriptor>(name, ePageParam);
}

PushButtonParamDescriptor* ParamSetDescriptor::definePushButtonParam(const std::string& name) {
    return define<PushButtonParamDescriptor>(name, ePushButtonParam);
}

} // namespace OFX
