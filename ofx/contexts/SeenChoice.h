#pragma once

#include <string>
#include <utility>

namespace korvell::ofx {

/// The value of a panel's selector as the panel saw it last. Hosts that load a saved node may
/// send an instance-changed action for every restored parameter, some with the reason of a user's
/// edit; the selector's leaves the value where the panel saw it when the instance was made, and
/// acting on it as a choice would overwrite what the project saved with it (a preset copied again
/// over the slider that stays live under it, a gate's shape set back to its first). Only a change
/// that moves the selector is a choice.
class SeenChoice {
public:
    void note(std::string value) { value_ = std::move(value); }
    /// Whether `value` differs from the value noted last; notes it.
    bool moved(std::string value) {
        if (value == value_) return false;
        value_ = std::move(value);
        return true;
    }

private:
    std::string value_;
};

} // namespace korvell::ofx
