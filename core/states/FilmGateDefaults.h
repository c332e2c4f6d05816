#pragma once

#include "core/StringHash.h"

#include <cstdint>
#include <string_view>

namespace korvell {

/// Identifier of the film-gate definition that a new overscan record frames with.
inline constexpr std::string_view default_gate_id = "film_gates_academy_super_35mm_137";

/// Hash under which the film-gate repository keys the default gate.
constexpr std::uint64_t default_gate_id_hash() noexcept { return string_hash(default_gate_id); }

} // namespace korvell
