#pragma once

#include "core/states/SpaceDescriptor.h"

namespace korvell::processor {

/// The colour space of the base chain's Cineon print-log step: id "cineon_print_log", name
/// "Cineon Film Log", type colour space, not expandable, identity transform function and the
/// embedded Cineon film log LUT pair (forward and inverse). Built on first use (thread-safe),
/// never changed, shared by every base chain of the process.
const SpaceDescriptor& cineon_print_log_descriptor();

} // namespace korvell::processor
