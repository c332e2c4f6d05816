/*
 * Remembers the selector's value as read through preset_choice; moved compares and then stores, so
 * each distinct value reports one move, and a missing selector leaves the stored value untouched.
 */
#include "ofx/contexts/SeenPresetChoice.h"

#include "ofx/contexts/PresetSelector.h"

namespace korvell::ofx {

void SeenPresetChoice::note(const OFX::StrChoiceParam* selector) {
    if (selector) value_ = preset_choice(selector);
}

bool SeenPresetChoice::moved(const OFX::StrChoiceParam* selector) {
    if (!selector) return false;
    std::string value = preset_choice(selector);
    if (value == value_) return false;
    value_ = std::move(value);
    return true;
}

} // namespace korvell::ofx
