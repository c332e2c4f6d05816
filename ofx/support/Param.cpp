#include "ofx/support/Param.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"

namespace OFX {

Param::Param(const ParamSet* paramSet, std::string name, ParamTypeEnum type, OfxParamHandle handle)
    : _paramSet(paramSet), _paramName(std::move(name)), _paramType(type), _paramHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::parameterSuite().paramGetPropertySet(handle, &props);
    throwSuiteStatusException(status);
    _paramProps.propSetHandle(props);
}

void Param::setEnabled(bool enabled) { _paramProps.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

void Param::setIsSecret(bool secret) { _paramProps.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }

void Param::setHint(const std::string& hint) { _paramProps.propSetString(kOfxParamPropHint, hint, 0, false); }

void ValueParam::deleteKeyAll() {
    auto& suite = Private::parameterSuite();
    if (!suite.paramDeleteAllKeys) throwHostMissingSuiteException("paramDeleteAllKeys");
    throwSuiteStatusException(suite.paramDeleteAllKeys(_paramHandle));
}

void IntParam::getValue(int& value) const { throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &value)); }

void IntParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &value));
}

void IntParam::setValue(int value) { throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value)); }

void IntParam::setDefault(int value) { _paramProps.propSetInt(kOfxParamPropDefault, value); }

void ChoiceParam::getValue(int& value) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &value));
}

void ChoiceParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &value));
}

void ChoiceParam::setValue(int value) { throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value)); }

void ChoiceParam::setDefault(int value) { _paramProps.propSetInt(kOfxParamPropDefault, value); }

int ChoiceParam::getNOptions() const { return _paramProps.propGetDimension(kOfxParamPropChoiceOption); }

void ChoiceParam::getOption(int index, std::string& label) const {
    label = _paramProps.propGetString(kOfxParamPropChoiceOption, index);
}

void ChoiceParam::appendOption(const std::string& label, const std::string& help) {
    Private::appendChoiceOption(_paramProps, label, help);
}

void ChoiceParam::setOption(int index, const std::string& label) {
    _paramProps.propSetString(kOfxParamPropChoiceOption, label, index);
}

void ChoiceParam::resetOptions() { _paramProps.propReset(kOfxParamPropChoiceOption); }

void BooleanParam::getValue(bool& value) const {
    int raw = 0;
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &raw));
    value = raw != 0;
}

void BooleanParam::getValueAtTime(double time, bool& value) const {
    int raw = 0;
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &raw));
    value = raw != 0;
}

void BooleanParam::setValue(bool value) {
    throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value ? 1 : 0));
}

void BooleanParam::setDefault(bool value) { _paramProps.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

void StringParam::getValue(std::string& value) const {
    const char* text = nullptr;
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &text));
    value = text ? text : "";
}

void StringParam::getValueAtTime(double time, std::string& value) const {
    const char* text = nullptr;
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &text));
    value = text ? text : "";
}

void StringParam::setValue(const std::string& value) {
    throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value.c_str()));
}

void StringParam::setValueAtTime(double time, const std::string& value) {
    auto& suite = Private::parameterSuite();
    if (!suite.paramSetValueAtTime) throwHostMissingSuiteException("paramSetValueAtTime");
    throwSuiteStatusException(suite.paramSetValueAtTime(_paramHandle, time, value.c_str()));
}

void StringParam::setDefault(const std::string& value) { _paramProps.propSetString(kOfxParamPropDefault, value); }

void StringParam::getDefault(std::string& value) const { value = _paramProps.propGetString(kOfxParamPropDefault); }

StrChoiceParam::StrChoiceParam(const ParamSet* paramSet, std::string name, ParamTypeEnum, OfxParamHandle handle)
    : StringParam(paramSet, std::move(name), eStringParam, handle) {
    _paramType = eStrChoiceParam;
}

int StrChoiceParam::getNOptions() const { return _paramProps.propGetDimension(kOfxParamPropChoiceOption); }

void StrChoiceParam::appendOption(const std::string& id, const std::string& label) {
    Private::appendStrChoiceOption(_paramProps, id, label);
}

void StrChoiceParam::resetOptions() {
    _paramProps.propReset(kOfxParamPropChoiceEnum);
    _paramProps.propReset(kOfxParamPropChoiceOption);
}

void DoubleParam::getValue(double& value) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &value));
}

void DoubleParam::getValueAtTime(double time, double& value) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &value));
}

void DoubleParam::setValue(double value) {
    throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value));
}

void DoubleParam::setDefault(double value) { _paramProps.propSetDouble(kOfxParamPropDefault, value); }

void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &x, &y));
}

} // namespace OFX
