#pragma once

#include <string>

namespace OFX {
class BooleanParam;
class BooleanParamDescriptor;
class ChoiceParamDescriptor;
class DoubleParam;
class DoubleParamDescriptor;
class ImageEffectDescriptor;
class IntParamDescriptor;
class PageParamDescriptor;
class StrChoiceParamDescriptor;
} // namespace OFX

// The definition functions every panel and the factory declare their parameters with, so that
// every parameter of a kind gets the same settings. Each sets the three labels to `label` and
// the hint, and, with a page, adds the parameter as the page's last child (as the last step); a
// null page leaves it on no page. The descriptor owns what they return.
namespace korvell::ofx {

/// Not animated, evaluates on change, script name = `name`. No options and no default: the
/// caller appends the options and sets the default afterwards.
OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page);

/// Animated, evaluates on change, default 0 (set before the caller appends its options).
OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page);

/// Default, hard and display range (both minimum to maximum), increment, double type "scale".
OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, double value, double minimum,
                                                double maximum, double increment, bool evaluate_on_change);

/// Default, hard and display range (both minimum to maximum).
OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, int value, int minimum, int maximum,
                                          bool evaluate_on_change);

/// A panel switch: not animated, evaluates on change, default `value`, no hint.
OFX::BooleanParamDescriptor* define_bool_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, OFX::PageParamDescriptor* page, bool value);

/// The current value of a boolean parameter (not at a time): for switches that do not animate.
bool bool_param_value(const OFX::BooleanParam& param);

/// Stores the value of a double parameter at `time` in `field`, narrowed to float; a null
/// parameter (one the owner's set lacks) leaves the field as it was.
void read_double_param(const OFX::DoubleParam* param, double time, float& field);

} // namespace korvell::ofx
