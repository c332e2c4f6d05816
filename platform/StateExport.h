#pragma once

#include "core/Error.h"
#include "core/State.h"
#include "platform/User.h"

#include <ostream>

namespace korvell::platform {

/// Writes the preset document of `state` for the LUT generator (see korvell::export_state),
/// with the copy's film, print and camera references resolved through `user`. An unresolved
/// profile is written as the State holds it.
Error export_state(const State& state, std::ostream& stream, const User& user);

} // namespace korvell::platform
