#pragma once

#include "ofx/api/OfxParam.h"
#include "ofx/support/ParamDescriptor.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/StrChoiceOptions.h"

#include <memory>
#include <string>

namespace OFX {

class ParamSet;

/// Instance-side view of one host parameter; made and owned by a ParamSet.
class Param {
public:
    Param(const ParamSet* paramSet, std::string name, ParamTypeEnum type, OfxParamHandle handle);
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& getName() const { return _paramName; }
    ParamTypeEnum getType() const { return _paramType; }
    const PropertySet& getPropertySet() const { return _paramProps; }
    OfxParamHandle getHandle() const { return _paramHandle; }

    void setEnabled(bool enabled);
    void setIsSecret(bool secret);
    void setHint(const std::string& hint);

protected:
    const ParamSet* _paramSet;
    std::string _paramName;
    ParamTypeEnum _paramType;
    PropertySet _paramProps;
    OfxParamHandle _paramHandle;
};

class ValueParam : public Param {
public:
    using Param::Param;
    void deleteKeyAll();
};

class PushButtonParam : public Param {
public:
    using Param::Param;
};

class IntParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(int& value) const;
    void getValueAtTime(double time, int& value) const;
    void setValue(int value);
    void setDefault(int value);
};

class ChoiceParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(int& value) const;
    void getValueAtTime(double time, int& value) const;
    void setValue(int value);
    void setDefault(int value);
    int getNOptions() const;
    void getOption(int index, std::string& label) const;
    void appendOption(const std::string& label, const std::string& help = "");
    void setOption(int index, const std::string& label);
    void resetOptions();
};

class BooleanParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(bool& value) const;
    void getValueAtTime(double time, bool& value) const;
    void setValue(bool value);
    void setDefault(bool value);
};

/// A text value; for a string choice, the id of the chosen option (see StrChoiceParam).
class StringParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    void getValue(std::string& value) const;
    void getValueAtTime(double time, std::string& value) const;
    void setValue(const std::string& value);
    void setValueAtTime(double time, const std::string& value);
    void setDefault(const std::string& value);
    void getDefault(std::string& value) const;

protected:
    /// The index of option `id`; -1, with a warning, when there is no such option.
    int choiceIndex(const std::string& id) const;

    /// Set for a string choice that the host keeps as a plain choice: the values the host stores
    /// are option indices, and these are their ids.
    std::unique_ptr<Private::StrChoiceOptions> _choiceOptions;
};

/// A string parameter whose value is the id of the chosen option. On a host without string
/// choices it is a plain choice on the host and works by id all the same: ids are taken from the
/// description and follow the options the instance appends and resets.
class StrChoiceParam : public StringParam {
public:
    StrChoiceParam(const ParamSet* paramSet, std::string name, ParamTypeEnum type, OfxParamHandle handle);
    int getNOptions() const;
    void appendOption(const std::string& id, const std::string& label);
    void resetOptions();
};

class BaseDoubleParam : public ValueParam {
public:
    using ValueParam::ValueParam;
};

class DoubleParam : public BaseDoubleParam {
public:
    using BaseDoubleParam::BaseDoubleParam;
    void getValue(double& value) const;
    void getValueAtTime(double time, double& value) const;
    void setValue(double value);
    void setDefault(double value);
};

class Double2DParam : public BaseDoubleParam {
public:
    using BaseDoubleParam::BaseDoubleParam;
    void getValueAtTime(double time, double& x, double& y) const;
};

} // namespace OFX
