/*
 * Implements the instance-side parameter wrappers. Values go straight to the host's parameter
 * suite, and each status goes through throwSuiteStatusException. Properties go through the
 * PropertySet fetched in the Param constructor. A string choice on a host without string choices
 * keeps option indices on the host and ids in `_choiceOptions`, and every StringParam accessor
 * translates between the two. StrChoiceParam::resetOptions saves the chosen and default ids as
 * pending. The appendOption calls that follow restore them when those ids come back, so the
 * intended order is a reset followed by appends.
 */
#include "ofx/support/Param.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/Log.h"
#include "ofx/support/ParamSet.h"

namespace OFX {

// The property-set handle is fetched and its status checked before it is stored, so every later
// property call in this file uses the handle the host gave for this parameter.
Param::Param(const ParamSet* paramSet, std::string name, ParamTypeEnum type, OfxParamHandle handle)
    : _paramSet(paramSet), _paramName(std::move(name)), _paramType(type), _paramHandle(handle) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = Private::parameterSuite().paramGetPropertySet(handle, &props);
    throwSuiteStatusException(status);
    _paramProps.propSetHandle(props);
}

// OFX stores booleans as int properties, so true is written as 1 and false as 0.
void Param::setEnabled(bool enabled) { _paramProps.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

void Param::setIsSecret(bool secret) { _paramProps.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }

void Param::setHint(const std::string& hint) { _paramProps.propSetString(kOfxParamPropHint, hint, 0, false); }

void ValueParam::deleteKeyAll() {
    auto& suite = Private::parameterSuite();
    // The call goes through a function pointer in the host's suite, so the pointer is tested
    // before it is called.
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

// The host keeps booleans as ints, so any non-zero value reads as true; for example, 2 gives true.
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
    // Here the host holds an index, and idAt turns it into the option's id; for example, index 2
    // with ids {"a","b","c"} gives "c".
    if (_choiceOptions) {
        int index = 0;
        throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &index));
        value = _choiceOptions->idAt(index);
        return;
    }
    const char* text = nullptr;
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &text));
    // A null char pointer cannot initialise a std::string, so a host that returns no text yields
    // "".
    value = text ? text : "";
}

void StringParam::getValueAtTime(double time, std::string& value) const {
    if (_choiceOptions) {
        int index = 0;
        throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &index));
        value = _choiceOptions->idAt(index);
        return;
    }
    const char* text = nullptr;
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &text));
    value = text ? text : "";
}

void StringParam::setValue(const std::string& value) {
    // An id that is not an option returns without touching the host; choiceIndex has already
    // logged the warning.
    if (_choiceOptions) {
        const int index = choiceIndex(value);
        if (index < 0) return;
        // An explicit choice replaces the one remembered across a reset of the options.
        _choiceOptions->dropPendingSelection();
        throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, index));
        return;
    }
    throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, value.c_str()));
}

void StringParam::setValueAtTime(double time, const std::string& value) {
    auto& suite = Private::parameterSuite();
    // The pointer check comes before the id lookup, so a host without this function throws even
    // for an unknown id.
    if (!suite.paramSetValueAtTime) throwHostMissingSuiteException("paramSetValueAtTime");
    if (_choiceOptions) {
        const int index = choiceIndex(value);
        if (index < 0) return;
        _choiceOptions->dropPendingSelection();
        throwSuiteStatusException(suite.paramSetValueAtTime(_paramHandle, time, index));
        return;
    }
    throwSuiteStatusException(suite.paramSetValueAtTime(_paramHandle, time, value.c_str()));
}

void StringParam::setDefault(const std::string& value) {
    // On the choice path, setChoiceIdDefault writes the index when the id is already an option;
    // otherwise it keeps the id pending until that option is appended.
    if (!_choiceOptions) _paramProps.propSetString(kOfxParamPropDefault, value);
    else Private::setChoiceIdDefault(_paramProps, *_choiceOptions, value);
}

void StringParam::getDefault(std::string& value) const {
    if (!_choiceOptions) {
        value = _paramProps.propGetString(kOfxParamPropDefault);
        return;
    }
    // A default whose option is not (back) in the list yet is still the default.
    const auto waiting = _choiceOptions->pendingDefault();
    // Without a pending default, the stored index is read from the properties and mapped back to
    // its id.
    value = waiting ? *waiting : _choiceOptions->idAt(_paramProps.propGetInt(kOfxParamPropDefault));
}

// Only used on the choice path, because it dereferences `_choiceOptions` without a check.
int StringParam::choiceIndex(const std::string& id) const {
    const int index = _choiceOptions->indexOf(id);
    // The host can only hold one of the options; a value outside them leaves the choice as it is.
    Log::warning(index < 0, "String choice %s has no option '%s'; its value is unchanged.", _paramName.c_str(),
                 id.c_str());
    return index;
}

namespace {

/// The option ids the instance's description gave the parameter `name`; empty without one.
std::vector<std::string> described_ids(const ParamSet* paramSet, const std::string& name) {
    // The ids are returned by value, so the instance gets its own list. A null paramSet is treated
    // the same as a missing description: an error is logged and the choice starts with no ids.
    if (const auto* ids = paramSet ? paramSet->getDescribedChoiceIds(name) : nullptr) return *ids;
    Log::error(true, "String choice %s has no description: the ids of its options are unknown.", name.c_str());
    return {};
}

} // namespace

// The type argument is ignored. The base is built as a plain string, and the type is then
// overwritten so that getType reports a string choice.
StrChoiceParam::StrChoiceParam(const ParamSet* paramSet, std::string name, ParamTypeEnum, OfxParamHandle handle)
    : StringParam(paramSet, std::move(name), eStringParam, handle) {
    _paramType = eStrChoiceParam;
    // The same test chose the type the fetch accepted from the host (Private::hostParamType).
    if (Private::strChoicesAsChoices())
        _choiceOptions = std::make_unique<Private::StrChoiceOptions>(described_ids(paramSet, _paramName));
}

// The length of the label list on the host is used as the count on both paths.
int StrChoiceParam::getNOptions() const { return _paramProps.propGetDimension(kOfxParamPropChoiceOption); }

void StrChoiceParam::appendOption(const std::string& id, const std::string& label) {
    if (!_choiceOptions) {
        // On a host with string choices, the id and the label go to the host's two lists at the
        // same index.
        Private::appendStrChoiceOption(_paramProps, id, label);
        return;
    }
    const int index = Private::appendChoiceIdOption(_paramProps, *_choiceOptions, id, label);
    // A reselect happens only for the id saved by resetOptions. For example, "b" was chosen at
    // index 1; the new list "c","a","b" puts it at 2 while the host still holds 1, which now names
    // "a", so 2 is written.
    if (!_choiceOptions->takePendingSelection(id)) return;
    // The option chosen before the reset is back: the host's index must name it again.
    int current = 0;
    throwSuiteStatusException(Private::parameterSuite().paramGetValue(_paramHandle, &current));
    // The value is written only when the index has moved, which avoids a set when it already
    // matches.
    if (current != index) throwSuiteStatusException(Private::parameterSuite().paramSetValue(_paramHandle, index));
}

void StrChoiceParam::resetOptions() {
    if (!_choiceOptions) {
        // The id list and the label list are reset together, so the next append starts both at
        // index 0.
        _paramProps.propReset(kOfxParamPropChoiceEnum);
        _paramProps.propReset(kOfxParamPropChoiceOption);
        return;
    }
    // The host keeps only indices, which the new list may give to other options: remember the
    // chosen and the default id, so that the list the plug-in appends next keeps both.
    int current = 0;
    // The status is compared instead of thrown, so a failed read only skips saving the selection
    // and the reset still happens.
    if (Private::parameterSuite().paramGetValue(_paramHandle, &current) == kOfxStatOK) {
        const std::string chosen = _choiceOptions->idAt(current);
        if (!chosen.empty()) _choiceOptions->setPendingSelection(chosen);
    }
    // A default that is already pending is kept. The stored index may name an option of the
    // current list rather than that id, and overwriting it would lose the default.
    if (!_choiceOptions->pendingDefault()) {
        const std::string byDefault = _choiceOptions->idAt(_paramProps.propGetInt(kOfxParamPropDefault, 0, false));
        if (!byDefault.empty()) _choiceOptions->setPendingDefault(byDefault);
    }
    // The host's labels and the local ids are cleared together, so the next appendOption gives
    // index 0 to both.
    _paramProps.propReset(kOfxParamPropChoiceOption);
    _choiceOptions->clear();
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
    // Both components come back from one suite call, with x first and y second.
    throwSuiteStatusException(Private::parameterSuite().paramGetValueAtTime(_paramHandle, time, &x, &y));
}

} // namespace OFX
