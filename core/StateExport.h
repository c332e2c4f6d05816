#pragma once

#include "core/Error.h"
#include "core/State.h"

#include <functional>
#include <ostream>

namespace korvell {

/// Fills the profile references of the State about to be written; its failures are its own
/// concern and do not stop the export.
using ProfileResolver = std::function<void(State&)>;

/// Writes `state` as the preset document the LUT generator reads: one root object whose only
/// member "state" is the State's JSON form (four-space indentation, numbers unrounded), after
/// `resolve` has filled the profile references of a copy. The document is made in memory first,
/// so a failure leaves `stream` untouched; then it is written and the stream flushed, not closed.
/// Code 0 on success; 400 with the reason when the document cannot be made or the stream does
/// not take all of it (a full disk included).
Error export_state(const State& state, std::ostream& stream, const ProfileResolver& resolve);

} // namespace korvell
