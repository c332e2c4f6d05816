#pragma once

#include "core/states/PatchState.h"
#include "framework/assets/ImageList.h"

#include <cstdint>
#include <vector>

namespace korvell {

/// One damage type of the registry: its default settings and its texture set.
struct PatchBundleDefinition {
    /// The type's preset; its `id` keys the patch repository (string_hash).
    states::PatchState state;
    /// The type's pictures; shared, not owned, never null in the registry.
    const ImageList* images = nullptr;
    /// Tags matched by the repository's filtered id listing.
    std::vector<std::int32_t> modes;
};

/// The damage-type registry: dust, hairs and scratches, in this order, each preset
/// (states::damage_type_presets) paired with its texture set (DamageImageLists.h). Read-only;
/// built on the first call (thread-safe) and kept until the module unloads. Its reader is the
/// patch repository.
const std::vector<PatchBundleDefinition>& patch_bundle_definitions();

} // namespace korvell
