/*
 * Implements the shared definition functions and two value readers. Each definition asks the
 * descriptor for a parameter by name and turns a null answer into a TypeRequest exception. It then
 * applies its kind's fixed settings and places the parameter on the page last, so it is fully set
 * up before it is placed. The readers take values from an instance: bool_param_value reads the
 * current value, and read_double_param reads the value at a time.
 */
#include "ofx/contexts/ParamDefinitions.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"

namespace korvell::ofx {

namespace {

// Uses the same text for the short, medium and long labels. The hint is set separately, so
// define_bool_param, which does not use this helper, sets no hint.
void label_and_hint(OFX::ParamDescriptor& param, const std::string& label, const std::string& hint) {
    param.setLabels(label, label, label);
    param.setHint(hint);
}

/// A name already defined as another kind is a fault of the plug-in, never a null to use.
template <typename Descriptor>
Descriptor* defined(Descriptor* param, const std::string& name) {
    // Throwing here lets each define function chain setters on the result with no null check.
    if (!param) throw OFX::Exception::TypeRequest("Parameter " + name + " is already defined as another kind");
    return param;
}

void add_to_page(OFX::PageParamDescriptor* page, const OFX::ParamDescriptor& param) {
    if (page) page->addChild(param);
}

} // namespace

OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page) {
    auto* param = defined(desc.defineStrChoiceParam(name), name);
    // A string choice holds one option id for the whole clip, so it has no keys that could switch
    // the gate or shape between frames.
    param->setAnimates(false);
    param->setEvaluateOnChange(true);
    label_and_hint(*param, label, hint);
    // Only the string choice gets a script name, and it equals the parameter name.
    param->setScriptName(name);
    add_to_page(page, *param);
    return param;
}

OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page) {
    auto* param = defined(desc.defineChoiceParam(name), name);
    // Unlike the string choice, an index choice animates, so its option can change across frames.
    // OverscanContext's option lists switch this off again.
    param->setAnimates(true);
    param->setEvaluateOnChange(true);
    label_and_hint(*param, label, hint);
    // The default of 0 is set before any options exist. Callers such as OverscanContext's
    // define_option_choice override it after appending their options.
    param->setDefault(0);
    add_to_page(page, *param);
    return param;
}

OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, double value, double minimum,
                                                double maximum, double increment, bool evaluate_on_change) {
    auto* param = defined(desc.defineDoubleParam(name), name);
    label_and_hint(*param, label, hint);
    param->setDefault(value);
    param->setRange(minimum, maximum);
    param->setIncrement(increment);
    param->setDisplayRange(minimum, maximum);
    // Marks the value as a scale factor in the host's sense, not a spatial or angular quantity.
    param->setDoubleType(OFX::eDoubleTypeScale);
    param->setEvaluateOnChange(evaluate_on_change);
    add_to_page(page, *param);
    return param;
}

OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, int value, int minimum, int maximum,
                                          bool evaluate_on_change) {
    auto* param = defined(desc.defineIntParam(name), name);
    label_and_hint(*param, label, hint);
    param->setDefault(value);
    param->setRange(minimum, maximum);
    param->setDisplayRange(minimum, maximum);
    // Int parameters get no increment, unlike the double parameters above.
    param->setEvaluateOnChange(evaluate_on_change);
    add_to_page(page, *param);
    return param;
}

OFX::BooleanParamDescriptor* define_bool_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, OFX::PageParamDescriptor* page, bool value) {
    auto* param = defined(desc.defineBooleanParam(name), name);
    param->setLabels(label, label, label);
    param->setDefault(value);
    param->setEvaluateOnChange(true);
    // Animation is switched off here, whereas define_switch in ParamAccess.h leaves it to the
    // host.
    param->setAnimates(false);
    add_to_page(page, *param);
    return param;
}

bool bool_param_value(const OFX::BooleanParam& param) {
    bool value = false;
    // Reads without a time, so for an animated switch the result need not be the value at the
    // frame being rendered.
    param.getValue(value);
    return value;
}

void read_double_param(const OFX::DoubleParam* param, double time, float& field) {
    // A null parameter returns before any write, so the State's field keeps the value it already
    // held.
    if (!param) return;
    double value = 0;
    param->getValueAtTime(time, value);
    // Narrowed to float, so a double such as 0.1 is stored as the nearest float.
    field = static_cast<float>(value);
}

} // namespace korvell::ofx
