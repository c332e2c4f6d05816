#pragma once

#include <array>
#include <cstdint>

namespace korvell::platform::impl {

/// The published initial P-array and S-boxes of Blowfish (hexadecimal digits of pi).
extern const std::array<std::uint32_t, 18> blowfish_initial_p;
extern const std::array<std::array<std::uint32_t, 256>, 4> blowfish_initial_s;

} // namespace korvell::platform::impl
