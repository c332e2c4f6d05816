#pragma once

#include "ofx/api/OfxParam.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/StrChoiceOptions.h"

#include <memory>
#include <string>

namespace OFX {

enum ParamTypeEnum : int {
    eDummyParam = 0,
    eStringParam,
    eIntParam,
    eInt2DParam,
    eInt3DParam,
    eDoubleParam,
    eDouble2DParam,
    eDouble3DParam,
    eRGBParam,
    eRGBAParam,
    eBooleanParam,
    eChoiceParam,
    eStrChoiceParam,
    eCustomParam,
    eGroupParam,
    ePageParam,
    ePushButtonParam,
    eParametricParam,
};

enum DoubleTypeEnum : int {
    eDoubleTypePlain = 0,
    eDoubleTypeAngle,
    eDoubleTypeScale,
    eDoubleTypeTime,
    eDoubleTypeAbsoluteTime,
    eDoubleTypeX,
    eDoubleTypeXAbsolute,
    eDoubleTypeY,
    eDoubleTypeYAbsolute,
    eDoubleTypeXY,
    eDoubleTypeXYAbsolute,
};

/// The host's type name of a kind; kinds outside 1..17 map to "OfxParamTypeInteger".
const char* mapParamTypeEnumToString(ParamTypeEnum type);

namespace Private {
/// The type name the host is asked for: a string choice is a plain choice on a host without
/// string choices (`strChoicesAsChoices`), every other kind its own name.
const char* hostParamType(ParamTypeEnum type);
/// Appends a choice option at the end of the option list and its help as one line of the hint.
void appendChoiceOption(const PropertySet& props, const std::string& label, const std::string& help);
/// Appends an (id, label) pair to a string choice; both lists take the label list's length as index.
void appendStrChoiceOption(const PropertySet& props, const std::string& id, const std::string& label);
/// The same for a string choice kept as a plain choice: the label goes to the host, the id to
/// `options`; a default waiting for this id is written as its index. Returns the index.
int appendChoiceIdOption(const PropertySet& props, StrChoiceOptions& options, const std::string& id,
                         const std::string& label);
/// The default of such a choice: the index of `id`, written when `id` is appended if it is not
/// an option yet.
void setChoiceIdDefault(const PropertySet& props, StrChoiceOptions& options, const std::string& id);
} // namespace Private

/// Describe-time view of one parameter; made and owned by a ParamSetDescriptor.
class ParamDescriptor {
public:
    ParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props);
    virtual ~ParamDescriptor() = default;
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;

    const std::string& getName() const { return _paramName; }
    ParamTypeEnum getType() const { return _paramType; }
    const PropertySet& getPropertySet() const { return _paramProps; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setScriptName(const std::string& scriptName);
    void setIsSecret(bool secret);
    void setEnabled(bool enabled);
    void setParent(const ParamDescriptor& parent);
    bool getHostHasNativeOverlayHandle() const;
    void setUseHostNativeOverlayHandle(bool use);

protected:
    std::string _paramName;
    ParamTypeEnum _paramType;
    PropertySet _paramProps;
};

class ValueParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setAnimates(bool animates);
    void setIsPersistant(bool persistant);
    void setEvaluateOnChange(bool evaluate);
};

class PageParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    /// Adds the child's script name at the end of the page's children.
    void addChild(const ParamDescriptor& child);
};

class PushButtonParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
};

class IntParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int value);
    void setRange(int min, int max);
    void setDisplayRange(int min, int max);
};

class StringParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(const std::string& value);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(bool value);
};

class ChoiceParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int index);
    void appendOption(const std::string& label, const std::string& help = "");
};

/// Options are (id, label) pairs and the value is an id. On a host without string choices the
/// host gets a plain choice with the same labels and default, and the ids stay here.
class StrChoiceParamDescriptor : public ValueParamDescriptor {
public:
    StrChoiceParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props);
    /// An id that is not an option yet becomes the default when it is appended.
    void setDefault(const std::string& id);
    void appendOption(const std::string& id, const std::string& label);
    /// The ids by index when the host keeps this parameter as a plain choice; null otherwise.
    const Private::StrChoiceOptions* getChoiceOptions() const { return _choiceOptions.get(); }

private:
    std::unique_ptr<Private::StrChoiceOptions> _choiceOptions;
};

class BaseDoubleParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    /// Values outside the double-type table write nothing.
    void setDoubleType(DoubleTypeEnum type);
    void setIncrement(double increment);
};

class DoubleParamDescriptor : public BaseDoubleParamDescriptor {
public:
    using BaseDoubleParamDescriptor::BaseDoubleParamDescriptor;
    void setDefault(double value);
    void setRange(double min, double max);
    void setDisplayRange(double min, double max);
};

class Double2DParamDescriptor : public BaseDoubleParamDescriptor {
public:
    using BaseDoubleParamDescriptor::BaseDoubleParamDescriptor;
    void setDefault(double x, double y);
    void setRange(double minX, double minY, double maxX, double maxY);
    void setDisplayRange(double minX, double minY, double maxX, double maxY);
};

} // namespace OFX
