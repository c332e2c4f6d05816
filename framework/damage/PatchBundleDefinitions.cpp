/*
 * Builds the damage-type registry once: each preset from states::damage_type_presets is paired by
 * position with its texture set and the mode tags 0 and 1, and the list is kept in a
 * function-local static.
 */
#include "framework/damage/PatchBundleDefinitions.h"

#include "core/states/DamageTypes.h"
#include "framework/damage/DamageImageLists.h"

#include <array>
#include <stdexcept>

namespace korvell {
namespace {

std::vector<PatchBundleDefinition> build_definitions() {
    const auto presets = states::damage_type_presets();
    // The presets come in registry order: dust, hairs, scratches.
    const std::array<const ImageList*, 3> sets{&dust_images, &hairs_images, &scratches_images};
    // A mismatch throws std::logic_error out of the first call of patch_bundle_definitions; the
    // static is then left unbuilt, so the next call tries again.
    if (presets.size() != sets.size()) throw std::logic_error("one texture set per damage type");
    std::vector<PatchBundleDefinition> definitions;
    definitions.reserve(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) definitions.push_back({presets[i], sets[i], {0, 1}});
    return definitions;
}

} // namespace

const std::vector<PatchBundleDefinition>& patch_bundle_definitions() {
    static const std::vector<PatchBundleDefinition> definitions = build_definitions();
    return definitions;
}

} // namespace korvell
