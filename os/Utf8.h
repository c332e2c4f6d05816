#pragma once

#include <string>
#include <string_view>

namespace korvell::platform {

/// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

/// The file-system form of a UTF-8 path. Linux file interfaces take UTF-8 as it is, so this is a
/// checked pass-through: malformed UTF-8 gives the empty string, which every caller treats as a
/// path that cannot be used.
std::string utf8_to_native(std::string_view text);

} // namespace korvell::platform
