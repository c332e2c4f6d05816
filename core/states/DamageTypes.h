#pragma once

#include "core/states/PatchState.h"

#include <span>
#include <string_view>

/// The built-in damage types with their default settings, in registry order (dust, hairs,
/// scratches). The film-damage effect pairs each with its texture set; the state model needs
/// only the presets.
namespace korvell::states {

std::span<const PatchState> damage_type_presets();

/// The preset whose `id` equals `id`, or null.
const PatchState* find_damage_type_preset(std::string_view id);

} // namespace korvell::states
