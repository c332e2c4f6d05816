#pragma once

#include <string>

namespace korvell::states {
struct MappedRange;
}

namespace OFX {
class BooleanParam;
class ChoiceParam;
class DoubleParam;
class DoubleParamDescriptor;
class ImageEffectDescriptor;
class IntParam;
class PageParamDescriptor;
class ParamSet;
class StrChoiceParam;
class ValueParam;
} // namespace OFX

// What the panels share beyond the definition functions: their page, fetching a parameter only
// where the host has it, showing a preset in the parameters, and reading values at a frame's time.
namespace korvell::ofx {

/// The panel's page, with its three labels and its hint set to `label`.
OFX::PageParamDescriptor* define_panel_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                            const std::string& label);

/// A slider over a range record: its value as default, its bounds as range, evaluates on change.
OFX::DoubleParamDescriptor* define_range_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, const std::string& hint,
                                               OFX::PageParamDescriptor* page, const states::MappedRange& range,
                                               double increment);

/// The parameter of that name, or null when the host's parameter set lacks it.
OFX::IntParam* fetch_int_param(OFX::ParamSet& params, const std::string& name);
OFX::DoubleParam* fetch_double_param(OFX::ParamSet& params, const std::string& name);
OFX::BooleanParam* fetch_bool_param(OFX::ParamSet& params, const std::string& name);
OFX::StrChoiceParam* fetch_str_choice_param(OFX::ParamSet& params, const std::string& name);
OFX::ChoiceParam* fetch_choice_param(OFX::ParamSet& params, const std::string& name);

/// Deletes the parameter's animation keys; nothing on a host that cannot delete keys, where a
/// preset's value is set over them and an instance is still made.
void delete_keys(OFX::ValueParam& param);

/// Sets a parameter's value, or with `as_default` its default (a preset shown in the sliders);
/// nothing for a null parameter.
void put_value(OFX::IntParam* param, int value, bool as_default);
void put_value(OFX::DoubleParam* param, double value, bool as_default);
void put_value(OFX::BooleanParam* param, bool value, bool as_default);
void put_value(OFX::ChoiceParam* param, int index, bool as_default);

/// Values at a frame's time, so that animation keys take effect.
int int_value_at(const OFX::IntParam& param, double time);
/// Narrowed to the State's float.
float float_value_at(const OFX::DoubleParam& param, double time);
bool bool_value_at(const OFX::BooleanParam& param, double time);

} // namespace korvell::ofx
