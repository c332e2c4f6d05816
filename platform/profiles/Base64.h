#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::platform {

/// Decodes standard-alphabet base64. Every character outside the alphabet is skipped (padding,
/// line breaks, blanks, garbage); a final group of two or three characters gives one or two
/// bytes, a final single character nothing.
std::vector<std::uint8_t> base64_decode(std::string_view text);
std::vector<std::uint8_t> base64_decode(const std::vector<std::uint8_t>& text);

/// Standard-alphabet base64 with "=" padding, no line breaks.
std::string base64_encode(const std::vector<std::uint8_t>& bytes);

} // namespace korvell::platform
