/*
 * Implements the helpers the panels share: defining a page and a range slider, fetching parameters
 * only where the host's set has them, writing a preset as a value or a default, and reading values
 * at a frame's time. Definitions run against the descriptor. The fetch, put and read helpers act
 * on an instance's parameter set. A null from a fetch can be passed straight to put_value, which
 * then does nothing.
 */
#include "ofx/contexts/PanelParams.h"

#include "core/states/Ranges.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "ofx/support/ParamSet.h"

namespace korvell::ofx {

namespace {

/// A name already defined as another kind is a fault of the plug-in, never a null to use.
template <typename Descriptor>
Descriptor* defined(Descriptor* param, const std::string& name) {
    // Throws instead of returning null, so define_panel_page can call setLabels on the result
    // without a check.
    if (!param) throw OFX::Exception::TypeRequest("Parameter " + name + " is already defined as another kind");
    return param;
}

} // namespace

OFX::PageParamDescriptor* define_panel_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                            const std::string& label) {
    auto* page = defined(desc.definePageParam(name), name);
    page->setLabels(label, label, label);
    page->setHint(label);
    return page;
}

OFX::DoubleParamDescriptor* define_range_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, const std::string& hint,
                                               OFX::PageParamDescriptor* page, const states::MappedRange& range,
                                               double increment) {
    return define_double_param(desc, name, label, hint, page, range.value, range.min, range.max, increment, true);
}

OFX::IntParam* fetch_int_param(OFX::ParamSet& params, const std::string& name) {
    // The existence check comes first, so an absent name yields null rather than reaching the
    // fetch.
    return params.paramExists(name) ? params.fetchIntParam(name) : nullptr;
}

OFX::DoubleParam* fetch_double_param(OFX::ParamSet& params, const std::string& name) {
    return params.paramExists(name) ? params.fetchDoubleParam(name) : nullptr;
}

OFX::BooleanParam* fetch_bool_param(OFX::ParamSet& params, const std::string& name) {
    return params.paramExists(name) ? params.fetchBooleanParam(name) : nullptr;
}

OFX::StrChoiceParam* fetch_str_choice_param(OFX::ParamSet& params, const std::string& name) {
    return params.paramExists(name) ? params.fetchStrChoiceParam(name) : nullptr;
}

OFX::ChoiceParam* fetch_choice_param(OFX::ParamSet& params, const std::string& name) {
    return params.paramExists(name) ? params.fetchChoiceParam(name) : nullptr;
}

void delete_keys(OFX::ValueParam& param) {
    // Asks the host's parameter suite whether it offers the delete-all-keys entry point. If that
    // entry is null, the call is skipped and the keys stay.
    if (OFX::Private::parameterSuite().paramDeleteAllKeys) param.deleteKeyAll();
}

namespace {
template <class Param, class Value>
void put(Param* param, Value value, bool as_default) {
    // A null parameter is ignored, as the fetch helpers return for a name the host lacks.
    if (!param) return;
    // Exactly one of the two is written: the default with as_default, otherwise the value.
    if (as_default) param->setDefault(value);
    else param->setValue(value);
}
} // namespace

void put_value(OFX::IntParam* param, int value, bool as_default) { put(param, value, as_default); }
void put_value(OFX::DoubleParam* param, double value, bool as_default) { put(param, value, as_default); }
void put_value(OFX::BooleanParam* param, bool value, bool as_default) { put(param, value, as_default); }
void put_value(OFX::ChoiceParam* param, int index, bool as_default) { put(param, index, as_default); }

int int_value_at(const OFX::IntParam& param, double time) {
    // The zero and false initialisers here are what is returned if getValueAtTime does not write
    // its out-argument.
    int value = 0;
    param.getValueAtTime(time, value);
    return value;
}

float float_value_at(const OFX::DoubleParam& param, double time) {
    double value = 0;
    param.getValueAtTime(time, value);
    // The double is narrowed to float, so 0.1, for example, is stored as the nearest float,
    // 0.100000001.
    return static_cast<float>(value);
}

bool bool_value_at(const OFX::BooleanParam& param, double time) {
    bool value = false;
    param.getValueAtTime(time, value);
    return value;
}

} // namespace korvell::ofx
