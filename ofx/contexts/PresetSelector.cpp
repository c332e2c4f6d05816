/*
 * Reads a panel's preset selector and decides from its value whether the panel's own sliders
 * apply, greying the preset-driven parameters otherwise, and clears a parameter's keys where the
 * host permits.
 */
#include "ofx/contexts/PresetSelector.h"

#include "ofx/support/Exceptions.h"

namespace korvell::ofx {

bool is_custom_preset(const std::string& value) { return value.empty() || value == custom_preset_id; }

std::string preset_choice(const OFX::StrChoiceParam* selector) {
    if (!selector) return custom_preset_id;
    std::string value;
    selector->getValue(value);
    return value;
}

void delete_all_keys(OFX::ValueParam& param) {
    try {
        param.deleteKeyAll();
    } catch (const OFX::Exception::Suite& error) {
        // A host that reports key deletion as unsupported leaves the keys in place without error;
        // any other suite failure propagates.
        if (error.status() != kOfxStatErrUnsupported) throw;
    }
}

void enable_preset_driven(const OFX::StrChoiceParam* selector, const std::vector<OFX::ValueParam*>& params) {
    if (!selector) return;
    const bool custom = is_custom_preset(preset_choice(selector));
    for (OFX::ValueParam* param : params) param->setEnabled(custom);
}

} // namespace korvell::ofx
