/*
 * Builds the three built-in damage-type presets once and finds one by its id; only scratches
 * changes the PatchState defaults beyond name and id.
 */
#include "core/states/DamageTypes.h"

#include <array>

namespace korvell::states {
namespace {

PatchState make_preset(const char* name, const char* id) {
    PatchState preset;
    preset.name = name;
    preset.id = id;
    return preset;
}

std::array<PatchState, 3> make_presets() {
    PatchState dust = make_preset("Dust", "dust");
    PatchState hairs = make_preset("Hairs", "hairs");
    PatchState scratches = make_preset("Scratches", "scratches");
    scratches.amount = {2.0f, 0.0f, 128.0f, 0.0f, 128.0f};
    scratches.size_balance = {25.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    scratches.scale = {20.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    // Scratches run along the film: no perspective warp, no rotation.
    scratches.flags = {true, true, false, false};
    return {std::move(dust), std::move(hairs), std::move(scratches)};
}

} // namespace

std::span<const PatchState> damage_type_presets() {
    // Built on first call and kept for the program's life, so the span and the pointers
    // find_damage_type_preset returns stay valid.
    static const std::array<PatchState, 3> presets = make_presets();
    return presets;
}

const PatchState* find_damage_type_preset(std::string_view id) {
    // Linear search in registry order; the first match wins and no match gives null.
    for (const PatchState& preset : damage_type_presets())
        if (preset.id == id) return &preset;
    return nullptr;
}

} // namespace korvell::states
