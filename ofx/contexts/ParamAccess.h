#pragma once

#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"

#include <string>

// Small helpers the panels share to declare switches and to fetch and read their parameters.
namespace korvell::ofx {

/// The parameter `name` of the owner effect, fetched as its kind by `fetch` (for example
/// &OFX::ParamSet::fetchDoubleParam); null without an owner or when the owner's parameter set
/// lacks the name. A name known as another kind raises OFX::Exception::TypeRequest, a fault of
/// the plug-in rather than of the host.
template <typename Param>
Param* fetch_if_present(OFX::ImageEffect* owner, const std::string& name,
                        Param* (OFX::ParamSet::*fetch)(const std::string&)) {
    if (!owner || !owner->paramExists(name)) return nullptr;
    return (owner->*fetch)(name);
}

/// A boolean parameter with its labels (short label = label), default and page, evaluated on
/// change; its animation is left to the host unless the caller sets it.
inline OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                  const std::string& label, const std::string& long_label,
                                                  OFX::PageParamDescriptor& page, bool value) {
    auto* param = desc.defineBooleanParam(name);
    param->setLabels(label, label, long_label);
    param->setDefault(value);
    param->setEvaluateOnChange(true);
    page.addChild(*param);
    return param;
}

/// A slider's value at `time`, narrowed to the State's float.
inline float float_at(const OFX::DoubleParam& param, double time) {
    double value = 0;
    param.getValueAtTime(time, value);
    return static_cast<float>(value);
}

/// The current value of a string (for a string choice, the chosen option's id).
inline std::string current_string(const OFX::StringParam& param) {
    std::string value;
    param.getValue(value);
    return value;
}

} // namespace korvell::ofx
