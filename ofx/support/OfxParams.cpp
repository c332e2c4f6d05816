/*
 * Wraps the host's parameter suite for single parameters and for the set that owns them.
 * ParamSet::fetch first looks a name up in its cache. On a miss it asks the host for the handle,
 * checks the host's type string against the requested ParamTypeEnum, and keeps the new wrapper in
 * _fetchedParams, so later fetches of that name return the same object. Each Param then reads and
 * writes its values through the suite with its handle, and edits static attributes such as
 * default, hint and choice options through its own PropertySet. Host failures become exceptions
 * through throwSuiteStatusException, and the suite must be loaded before any call.
 */
#include "ofx/support/OfxParams.h"

#include "ofx/support/OfxExceptions.h"
#include "ofx/support/OfxHostSuites.h"

namespace OFX {

namespace {

// Every parameter call goes through here, so touching parameters before the host has supplied its
// suites throws a Suite exception with kOfxStatErrBadHandle instead of dereferencing null.
OfxParameterSuiteV1& parameter_suite() {
    auto* suite = Private::suites().parameter;
    if (!suite) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suite;
}

} // namespace

Param::Param(const ParamSet* paramSet, std::string name, ParamTypeEnum type, OfxParamHandle handle)
    : _paramSet(paramSet), _paramName(std::move(name)), _paramType(type), _paramHandle(handle) {
    // Props is adopted only after the status check passes, so a failed lookup throws from the
    // constructor and no Param is left with a half-set property handle.
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = parameter_suite().paramGetPropertySet(handle, &props);
    throwSuiteStatusException(status);
    _paramProps.propSetHandle(props);
}

void Param::setEnabled(bool enabled) { _paramProps.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

void Param::setIsSecret(bool secret) { _paramProps.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }

// Index 0 with throwOnFailure false: if the host rejects the hint, the error is only logged and
// the caller carries on.
void Param::setHint(const std::string& hint) { _paramProps.propSetString(kOfxParamPropHint, hint, 0, false); }

void ValueParam::deleteKeyAll() {
    auto& suite = parameter_suite();
    // paramDeleteAllKeys is an optional entry in the suite, so its pointer is checked before the
    // call, and a missing entry throws as a host-missing-suite error.
    if (!suite.paramDeleteAllKeys) throwHostMissingSuiteException("paramDeleteAllKeys");
    throwSuiteStatusException(suite.paramDeleteAllKeys(_paramHandle));
}

void IntParam::getValue(int& value) const { throwSuiteStatusException(parameter_suite().paramGetValue(_paramHandle, &value)); }

void IntParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &value));
}

void IntParam::setValue(int value) { throwSuiteStatusException(parameter_suite().paramSetValue(_paramHandle, value)); }

void IntParam::setDefault(int value) { _paramProps.propSetInt(kOfxParamPropDefault, value); }

void ChoiceParam::getValue(int& value) const {
    throwSuiteStatusException(parameter_suite().paramGetValue(_paramHandle, &value));
}

void ChoiceParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &value));
}

void ChoiceParam::setValue(int value) { throwSuiteStatusException(parameter_suite().paramSetValue(_paramHandle, value)); }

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
    // The host keeps booleans as ints, so any nonzero value reads as true, and setValue writes
    // back 1 or 0.
    int raw = 0;
    throwSuiteStatusException(parameter_suite().paramGetValue(_paramHandle, &raw));
    value = raw != 0;
}

void BooleanParam::getValueAtTime(double time, bool& value) const {
    int raw = 0;
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &raw));
    value = raw != 0;
}

void BooleanParam::setValue(bool value) {
    throwSuiteStatusException(parameter_suite().paramSetValue(_paramHandle, value ? 1 : 0));
}

void BooleanParam::setDefault(bool value) { _paramProps.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

void StringParam::getValue(std::string& value) const {
    const char* text = nullptr;
    throwSuiteStatusException(parameter_suite().paramGetValue(_paramHandle, &text));
    // The host owns the returned text. It is copied into value at once, and a null pointer gives
    // an empty string instead of constructing a std::string from null.
    value = text ? text : "";
}

void StringParam::getValueAtTime(double time, std::string& value) const {
    const char* text = nullptr;
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &text));
    value = text ? text : "";
}

void StringParam::setValue(const std::string& value) {
    throwSuiteStatusException(parameter_suite().paramSetValue(_paramHandle, value.c_str()));
}

void StringParam::setValueAtTime(double time, const std::string& value) {
    auto& suite = parameter_suite();
    if (!suite.paramSetValueAtTime) throwHostMissingSuiteException("paramSetValueAtTime");
    throwSuiteStatusException(suite.paramSetValueAtTime(_paramHandle, time, value.c_str()));
}

void StringParam::setDefault(const std::string& value) { _paramProps.propSetString(kOfxParamPropDefault, value); }

void StringParam::getDefault(std::string& value) const { value = _paramProps.propGetString(kOfxParamPropDefault); }

StrChoiceParam::StrChoiceParam(const ParamSet* paramSet, std::string name, ParamTypeEnum, OfxParamHandle handle)
    : StringParam(paramSet, std::move(name), eStringParam, handle) {
    // The incoming type argument is ignored. The base is built as a plain string parameter and the
    // type is then overwritten, so getType reports eStrChoiceParam and a second
    // fetchStrChoiceParam of the same name passes the cached-type check in fetch instead of
    // throwing TypeRequest.
    _paramType = eStrChoiceParam;
}

int StrChoiceParam::getNOptions() const { return _paramProps.propGetDimension(kOfxParamPropChoiceOption); }

void StrChoiceParam::appendOption(const std::string& id, const std::string& label) {
    Private::appendStrChoiceOption(_paramProps, id, label);
}

void StrChoiceParam::resetOptions() {
    // Both the ChoiceEnum and ChoiceOption properties are cleared, not only the option list that
    // getNOptions counts.
    _paramProps.propReset(kOfxParamPropChoiceEnum);
    _paramProps.propReset(kOfxParamPropChoiceOption);
}

void DoubleParam::getValue(double& value) const {
    throwSuiteStatusException(parameter_suite().paramGetValue(_paramHandle, &value));
}

void DoubleParam::getValueAtTime(double time, double& value) const {
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &value));
}

void DoubleParam::setValue(double value) {
    throwSuiteStatusException(parameter_suite().paramSetValue(_paramHandle, value));
}

void DoubleParam::setDefault(double value) { _paramProps.propSetDouble(kOfxParamPropDefault, value); }

void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
    throwSuiteStatusException(parameter_suite().paramGetValueAtTime(_paramHandle, time, &x, &y));
}

void ParamSet::setParamSetHandle(OfxParamSetHandle handle) {
    _paramSetHandle = handle;
    // A null handle detaches the set: its property wrapper is cleared and the host is not called.
    if (!handle) {
        _paramSetProps.propSetHandle(nullptr);
        return;
    }
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = parameter_suite().paramSetGetPropertySet(handle, &props);
    // The props handle is stored before the status is checked. After a failed lookup the wrapper
    // therefore holds whatever the host left in props (nullptr unless it wrote one) while the
    // exception propagates.
    _paramSetProps.propSetHandle(props);
    throwSuiteStatusException(status);
}

bool ParamSet::paramExists(const std::string& name) const {
    // Unlike the other calls, a missing suite gives false instead of throwing, and any non-OK
    // status from paramGetHandle counts as absent, not only an unknown name.
    auto* suite = Private::suites().parameter;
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
    throwSuiteStatusException(parameter_suite().paramGetHandle(_paramSetHandle, name.c_str(), &handle, &props));
    // The type is checked by comparing the host's kOfxParamPropType string with the string mapped
    // from the requested enum. A mismatch throws TypeRequest, so a caller never gets a handle that
    // it would then treat as another kind of parameter.
    const std::string hostType = PropertySet(props).propGetString(kOfxParamPropType);
    if (hostType != mapParamTypeEnumToString(type))
        throw Exception::TypeRequest("Parameter exists but is of the wrong type");
    return handle;
}

template <typename Parameter>
Parameter* ParamSet::fetch(const std::string& name, ParamTypeEnum type) {
    // On a cache hit the stored wrapper's type must equal the requested one, which is what makes
    // the static_cast below match the object's real class.
    if (auto* existing = findPreviouslyFetchedParam(name)) {
        if (existing->getType() != type)
            throw Exception::TypeRequest("Fetching param and attempting to return the wrong type");
        return static_cast<Parameter*>(existing);
    }
    OfxParamHandle handle = fetchRawParam(name, type);
    // The ParamSet keeps ownership in _fetchedParams and hands out the raw pointer, so repeated
    // fetches of a name return this same object.
    auto param = std::make_unique<Parameter>(this, name, type, handle);
    auto* raw = param.get();
    _fetchedParams.emplace(name, std::move(param));
    return raw;
}

// Each typed fetch pairs a wrapper class with the ParamTypeEnum that fetch checks against both the
// cache and the host.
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
