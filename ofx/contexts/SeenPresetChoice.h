#pragma once

#include <string>

namespace OFX {
class StrChoiceParam;
}

namespace korvell::ofx {

/// The value of a panel's preset selector as the panel saw it last. Hosts that load a saved node
/// may send an instance-changed action for every restored parameter, some with the reason of a
/// user's edit; the selector's leaves the value where the panel saw it when the instance was
/// made, and copying that preset again would overwrite what the project saved over it (the slider
/// that stays live under a preset). Only a change that moves the selector is a choice.
class SeenPresetChoice {
public:
    /// Notes the selector's current value (nothing without a selector).
    void note(const OFX::StrChoiceParam* selector);
    /// Whether the selector's value differs from the one noted last; notes the new one. False
    /// without a selector.
    bool moved(const OFX::StrChoiceParam* selector);

private:
    std::string value_;
};

} // namespace korvell::ofx
