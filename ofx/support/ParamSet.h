#pragma once

#include "ofx/api/OfxParam.h"
#include "ofx/support/Param.h"
#include "ofx/support/PropertySet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OFX {

class ParamSetDescriptor;

namespace Private {
/// Names, for its lifetime and on its thread, the description of the instance the plug-in is
/// constructing: the dispatcher wraps the create-instance action in one. What a host cannot keep
/// for a parameter (the option ids of a string choice declared as a plain choice) comes from it.
class InstanceDescriptorScope {
public:
    explicit InstanceDescriptorScope(const ParamSetDescriptor* descriptor);
    ~InstanceDescriptorScope();
    InstanceDescriptorScope(const InstanceDescriptorScope&) = delete;
    InstanceDescriptorScope& operator=(const InstanceDescriptorScope&) = delete;

private:
    const ParamSetDescriptor* previous_;
};
} // namespace Private

/// The parameters of one effect instance, fetched by name and kind and cached.
class ParamSet {
public:
    /// Takes what it needs of the description named by the current
    /// `Private::InstanceDescriptorScope`, if any.
    ParamSet();
    virtual ~ParamSet() = default;
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    void setParamSetHandle(OfxParamSetHandle handle);
    OfxParamSetHandle getParamSetHandle() const { return _paramSetHandle; }

    /// True when the host knows the name; never raises, caches nothing.
    bool paramExists(const std::string& name) const;
    Param* findPreviouslyFetchedParam(const std::string& name) const;
    /// The option ids its description gave the string choice `name` when the host keeps it as a
    /// plain choice; null when the set was made without a description or it has no such choice.
    const std::vector<std::string>* getDescribedChoiceIds(const std::string& name) const;

    /// Raise Exception::TypeRequest when the name is already cached or known to the host as
    /// another kind, and the host call's status otherwise.
    IntParam* fetchIntParam(const std::string& name);
    DoubleParam* fetchDoubleParam(const std::string& name);
    Double2DParam* fetchDouble2DParam(const std::string& name);
    StringParam* fetchStringParam(const std::string& name);
    BooleanParam* fetchBooleanParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);
    StrChoiceParam* fetchStrChoiceParam(const std::string& name);
    PushButtonParam* fetchPushButtonParam(const std::string& name);

protected:
    OfxParamHandle fetchRawParam(const std::string& name, ParamTypeEnum type);

private:
    template <typename Parameter>
    Parameter* fetch(const std::string& name, ParamTypeEnum type);

    PropertySet _paramSetProps;
    OfxParamSetHandle _paramSetHandle = nullptr;
    std::map<std::string, std::unique_ptr<Param>> _fetchedParams;
    /// Copied: a host may describe again, which replaces the description, while this set lives.
    std::map<std::string, std::vector<std::string>> _describedChoiceIds;
};

} // namespace OFX
