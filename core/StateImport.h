#pragma once

#include "core/Error.h"
#include "core/State.h"

#include <istream>

namespace korvell {

/// Reads a document of export_state's form (a root object whose member "state" is the State's
/// JSON form) over `state`: every saved member takes the document's value; the unsaved members
/// (tool-present flags, clipping thresholds, frame sizes, and the input space's transforms and
/// LUTs, of which only the identity is saved) keep `state`'s. Documents of older class versions
/// are read as far as they go. On failure `state` is unchanged and the error (code 604) says
/// where the document is wrong.
Error import_state(std::istream& stream, State& state);

} // namespace korvell
