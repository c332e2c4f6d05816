#pragma once

#include <cstdarg>
#include <string>

namespace korvell {

/// The printf-style expansion of `format` with `args`, whatever its length; empty when the format
/// cannot be expanded. `args` is consumed.
std::string vformat(const char* format, va_list args);

} // namespace korvell
