#pragma once

#include "core/math/Vector.h"
#include "core/states/PatchState.h"
#include "framework/gate/OverscanBundleDefinition.h"

#include <array>
#include <span>
#include <vector>

namespace korvell {

/// The seven built-in film gates, in catalogue order: Super 8mm, Standard 16mm, Super 16mm,
/// Ultra 16mm, Super 35mm, Widescreen 35mm, Ultra Panavision 65mm. Read-only; built on the first
/// call (thread-safe) and kept until the module unloads. Its only reader is the gate repository.
const std::vector<OverscanBundleDefinition>& overscan_bundle_definitions();

/// The perforation records, one per gate in catalogue order, then "film_perforations_polaroid_base",
/// which no gate uses. Every record holds the PatchState defaults apart from its name and id.
std::span<const states::PatchState> perforation_records();

/// A square reference frame that no gate uses: scan 4096 x 4096, window (700, 880) to (3450, 3790),
/// in the corner order of `OverscanBundleDefinition::points`.
const std::array<math::float2, 5>& square_gate_points();

} // namespace korvell
