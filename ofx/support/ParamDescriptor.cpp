/*
 * Implements describe-time parameter wrappers that write properties through the descriptor's
 * PropertySet, and maps type enums to OFX type names. It also holds the Private choice helpers
 * that both the descriptors here and the instance-side Param code use. A string choice is either
 * sent to the host as (id, label) pairs or, on a host without string choices, kept as labels on
 * the host while `StrChoiceOptions` holds the ids by index. A default id that has not been
 * appended yet waits in the options until its append writes the index.
 */
#include "ofx/support/ParamDescriptor.h"

#include <array>

namespace OFX {

namespace {

// Indexed by the value of ParamTypeEnum, so the order must match that enum. The lookup starts at
// 1, so slot 0 is never returned through the table.
constexpr std::array<const char*, 18> type_names{
    kOfxParamTypeInteger,   kOfxParamTypeString,  kOfxParamTypeInteger,   kOfxParamTypeInteger2D,
    kOfxParamTypeInteger3D, kOfxParamTypeDouble,  kOfxParamTypeDouble2D,  kOfxParamTypeDouble3D,
    kOfxParamTypeRGB,       kOfxParamTypeRGBA,    kOfxParamTypeBoolean,   kOfxParamTypeChoice,
    kOfxParamTypeStrChoice, kOfxParamTypeCustom,  kOfxParamTypeGroup,     kOfxParamTypePage,
    kOfxParamTypePushButton, kOfxParamTypeParametric,
};

// Indexed by the value of DoubleTypeEnum, so the order must match that enum.
constexpr std::array<const char*, 11> double_type_names{
    kOfxParamDoubleTypePlain,     kOfxParamDoubleTypeAngle, kOfxParamDoubleTypeScale,
    kOfxParamDoubleTypeTime,      kOfxParamDoubleTypeAbsoluteTime, kOfxParamDoubleTypeX,
    kOfxParamDoubleTypeXAbsolute, kOfxParamDoubleTypeY,     kOfxParamDoubleTypeYAbsolute,
    kOfxParamDoubleTypeXY,        kOfxParamDoubleTypeXYAbsolute,
};

} // namespace

// For example, eStrChoiceParam (12) gives kOfxParamTypeStrChoice, while eDummyParam (0) and any
// value of 18 or more give kOfxParamTypeInteger.
const char* mapParamTypeEnumToString(ParamTypeEnum type) {
    const int value = static_cast<int>(type);
    return value >= 1 && value < static_cast<int>(type_names.size()) ? type_names[static_cast<std::size_t>(value)]
                                                                     : kOfxParamTypeInteger;
}

namespace Private {

const char* hostParamType(ParamTypeEnum type) {
    // Only a string choice is redirected. The descriptor and StrChoiceParam constructors run the
    // same test, so the type the host holds agrees with whether ids are kept locally.
    if (type == eStrChoiceParam && strChoicesAsChoices()) return kOfxParamTypeChoice;
    return mapParamTypeEnumToString(type);
}

// The new label goes at index n, the current length, which appends it. For example, with hint
// "Mode", adding "Fast" with help "quick" gives "Mode\n\nFast: quick", and a later "Slow" with
// help "careful" adds "\nSlow: careful". With an empty hint, the hint becomes just "Fast: quick".
void appendChoiceOption(const PropertySet& props, const std::string& label, const std::string& help) {
    const int n = props.propGetDimension(kOfxParamPropChoiceOption);
    props.propSetString(kOfxParamPropChoiceOption, label, n);
    // An option without help leaves the hint untouched.
    if (help.empty()) return;
    std::string hint = props.propGetString(kOfxParamPropHint);
    if (!hint.empty()) {
        hint += "\n";
        // The first option's line is set apart from the parameter's own hint by an empty line.
        if (n == 0) hint += "\n";
    }
    hint += label + ": " + help;
    props.propSetString(kOfxParamPropHint, hint);
}

void appendStrChoiceOption(const PropertySet& props, const std::string& id, const std::string& label) {
    // Both writes use n from the label list, which keeps the id and label lists aligned as long as
    // options are only appended here.
    const int n = props.propGetDimension(kOfxParamPropChoiceOption);
    props.propSetString(kOfxParamPropChoiceEnum, id, n);
    props.propSetString(kOfxParamPropChoiceOption, label, n);
}

int appendChoiceIdOption(const PropertySet& props, StrChoiceOptions& options, const std::string& id,
                         const std::string& label) {
    // For example, setDefault("b") before any option leaves "b" pending; appending "a" at 0 and
    // then "b" at 1 writes default 1.
    const int n = props.propGetDimension(kOfxParamPropChoiceOption);
    props.propSetString(kOfxParamPropChoiceOption, label, n);
    options.set(n, id);
    if (options.takePendingDefault(id)) props.propSetInt(kOfxParamPropDefault, n);
    return n;
}

void setChoiceIdDefault(const PropertySet& props, StrChoiceOptions& options, const std::string& id) {
    const int index = options.indexOf(id);
    // An unknown id is not an error here; it waits until an option with that id is appended.
    if (index < 0) options.setPendingDefault(id);
    else props.propSetInt(kOfxParamPropDefault, index);
}

} // namespace Private

// Only stores the host's property handle; no host call is made here.
ParamDescriptor::ParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props)
    : _paramName(std::move(name)), _paramType(type), _paramProps(props) {}

void ParamDescriptor::setLabel(const std::string& label) { _paramProps.propSetString(kOfxPropLabel, label); }

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
    _paramProps.propSetString(kOfxPropLabel, label);
    _paramProps.propSetString(kOfxPropShortLabel, shortLabel, 0, false);
    _paramProps.propSetString(kOfxPropLongLabel, longLabel, 0, false);
}

void ParamDescriptor::setHint(const std::string& hint) { _paramProps.propSetString(kOfxParamPropHint, hint, 0, false); }

void ParamDescriptor::setScriptName(const std::string& scriptName) {
    _paramProps.propSetString(kOfxParamPropScriptName, scriptName, 0, false);
}

void ParamDescriptor::setIsSecret(bool secret) { _paramProps.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }

void ParamDescriptor::setEnabled(bool enabled) { _paramProps.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

// The parent is referred to by its name.
void ParamDescriptor::setParent(const ParamDescriptor& parent) {
    _paramProps.propSetString(kOfxParamPropParent, parent.getName());
}

bool ParamDescriptor::getHostHasNativeOverlayHandle() const {
    return _paramProps.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}

void ParamDescriptor::setUseHostNativeOverlayHandle(bool use) {
    _paramProps.propSetInt(kOfxParamPropUseHostOverlayHandle, use ? 1 : 0, 0, false);
}

void ValueParamDescriptor::setAnimates(bool animates) { _paramProps.propSetInt(kOfxParamPropAnimates, animates ? 1 : 0); }

void ValueParamDescriptor::setIsPersistant(bool persistant) {
    _paramProps.propSetInt(kOfxParamPropPersistant, persistant ? 1 : 0);
}

void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
    _paramProps.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}

void PageParamDescriptor::addChild(const ParamDescriptor& child) {
    // The current length of the children list is the index just past the end, so each child is
    // appended in call order.
    const int n = _paramProps.propGetDimension(kOfxParamPropPageChild);
    _paramProps.propSetString(kOfxParamPropPageChild, child.getName(), n);
}

void IntParamDescriptor::setDefault(int value) { _paramProps.propSetInt(kOfxParamPropDefault, value); }

void IntParamDescriptor::setRange(int min, int max) {
    _paramProps.propSetInt(kOfxParamPropMin, min);
    _paramProps.propSetInt(kOfxParamPropMax, max);
}

void IntParamDescriptor::setDisplayRange(int min, int max) {
    _paramProps.propSetInt(kOfxParamPropDisplayMin, min);
    _paramProps.propSetInt(kOfxParamPropDisplayMax, max);
}

void StringParamDescriptor::setDefault(const std::string& value) {
    _paramProps.propSetString(kOfxParamPropDefault, value);
}

void BooleanParamDescriptor::setDefault(bool value) { _paramProps.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

void ChoiceParamDescriptor::setDefault(int index) { _paramProps.propSetInt(kOfxParamPropDefault, index); }

void ChoiceParamDescriptor::appendOption(const std::string& label, const std::string& help) {
    Private::appendChoiceOption(_paramProps, label, help);
}

StrChoiceParamDescriptor::StrChoiceParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), type, props) {
    // The same test chose the type the host was asked for (Private::hostParamType).
    if (Private::strChoicesAsChoices()) _choiceOptions = std::make_unique<Private::StrChoiceOptions>();
}

void StrChoiceParamDescriptor::setDefault(const std::string& id) {
    if (!_choiceOptions) _paramProps.propSetString(kOfxParamPropDefault, id);
    else Private::setChoiceIdDefault(_paramProps, *_choiceOptions, id);
}

void StrChoiceParamDescriptor::appendOption(const std::string& id, const std::string& label) {
    if (_choiceOptions) Private::appendChoiceIdOption(_paramProps, *_choiceOptions, id, label);
    else Private::appendStrChoiceOption(_paramProps, id, label);
}

void BaseDoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
    const int value = static_cast<int>(type);
    // For example, eDoubleTypeXY (9) writes kOfxParamDoubleTypeXY, while a negative value or one
    // of 11 or more writes nothing.
    if (value < 0 || value >= static_cast<int>(double_type_names.size())) return;
    _paramProps.propSetString(kOfxParamPropDoubleType, double_type_names[static_cast<std::size_t>(value)]);
}

void BaseDoubleParamDescriptor::setIncrement(double increment) {
    _paramProps.propSetDouble(kOfxParamPropIncrement, increment);
}

void DoubleParamDescriptor::setDefault(double value) { _paramProps.propSetDouble(kOfxParamPropDefault, value); }

void DoubleParamDescriptor::setRange(double min, double max) {
    _paramProps.propSetDouble(kOfxParamPropMin, min);
    _paramProps.propSetDouble(kOfxParamPropMax, max);
}

void DoubleParamDescriptor::setDisplayRange(double min, double max) {
    _paramProps.propSetDouble(kOfxParamPropDisplayMin, min);
    _paramProps.propSetDouble(kOfxParamPropDisplayMax, max);
}

void Double2DParamDescriptor::setDefault(double x, double y) {
    // X goes to dimension 0 and y to dimension 1 of the default property.
    _paramProps.propSetDouble(kOfxParamPropDefault, x, 0);
    _paramProps.propSetDouble(kOfxParamPropDefault, y, 1);
}

// The arguments come as both minimums first, then both maximums; each one goes to its own
// dimension, with x at 0 and y at 1.
void Double2DParamDescriptor::setRange(double minX, double minY, double maxX, double maxY) {
    _paramProps.propSetDouble(kOfxParamPropMin, minX, 0);
    _paramProps.propSetDouble(kOfxParamPropMin, minY, 1);
    _paramProps.propSetDouble(kOfxParamPropMax, maxX, 0);
    _paramProps.propSetDouble(kOfxParamPropMax, maxY, 1);
}

void Double2DParamDescriptor::setDisplayRange(double minX, double minY, double maxX, double maxY) {
    _paramProps.propSetDouble(kOfxParamPropDisplayMin, minX, 0);
    _paramProps.propSetDouble(kOfxParamPropDisplayMin, minY, 1);
    _paramProps.propSetDouble(kOfxParamPropDisplayMax, maxX, 0);
    _paramProps.propSetDouble(kOfxParamPropDisplayMax, maxY, 1);
}

} // namespace OFX
