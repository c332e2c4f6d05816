#pragma once

#include <nlohmann/json.hpp>

namespace korvell::platform::impl {

/// Reads `key` into `field` when the object has it; an absent key keeps the field's value.
template <typename T>
void read_optional(const nlohmann::json& object, const char* key, T& field) {
    if (const auto it = object.find(key); it != object.end()) it->get_to(field);
}

} // namespace korvell::platform::impl
