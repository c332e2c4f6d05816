#pragma once

#include "ofx/api/OfxParam.h"
#include "ofx/support/ParamDescriptor.h"
#include "ofx/support/PropertySet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OFX {

/// The parameters of one effect descriptor; owns every descriptor it defines.
class ParamSetDescriptor {
public:
    ParamSetDescriptor() = default;
    virtual ~ParamSetDescriptor() = default;
    ParamSetDescriptor(const ParamSetDescriptor&) = delete;
    ParamSetDescriptor& operator=(const ParamSetDescriptor&) = delete;

    void setParamSetHandle(OfxParamSetHandle handle);
    OfxParamSetHandle getParamSetHandle() const { return _paramSetHandle; }
    const PropertySet& getParamSetProps() const { return _paramSetProps; }

    ParamDescriptor* findPreviouslyDefinedParam(const std::string& name) const;
    /// The option ids of every string choice that the host keeps as a plain choice, by name.
    std::map<std::string, std::vector<std::string>> getChoiceOptionIds() const;

    /// Each returns the descriptor of that name; the same object when already defined as that
    /// kind, null when already defined as another kind.
    IntParamDescriptor* defineIntParam(const std::string& name);
    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    Double2DParamDescriptor* defineDouble2DParam(const std::string& name);
    StringParamDescriptor* defineStringParam(const std::string& name);
    BooleanParamDescriptor* defineBooleanParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    StrChoiceParamDescriptor* defineStrChoiceParam(const std::string& name);
    PageParamDescriptor* definePageParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);

protected:
    OfxPropertySetHandle defineRawParam(const std::string& name, ParamTypeEnum type);

private:
    template <typename Descriptor>
    Descriptor* define(const std::string& name, ParamTypeEnum type);

    PropertySet _paramSetProps;
    OfxParamSetHandle _paramSetHandle = nullptr;
    std::map<std::string, std::unique_ptr<ParamDescriptor>> _definedParams;
};

} // namespace OFX
