#pragma once

#include <cstdint>
#include <vector>

namespace korvell::platform {

/// The 32-byte key of every profile payload and profile cache file. Changing it makes every
/// existing profile file unreadable. Built on first use from four 8-byte parts so the key never
/// sits whole in the module's data.
const std::vector<std::uint8_t>& profile_key();

} // namespace korvell::platform
