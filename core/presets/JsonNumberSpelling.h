#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvell::states::detail {

/// RapidJSON 1.1's full-precision reader (the one cereal's JSON archive uses) misreads many legal
/// number spellings: zeros before the first significant digit or a large exponent with a small
/// result ("0." and 100 zeros reads as 1.01e31, "0.0e100" as 6.5e296, 350 zeros crash it), and it
/// refuses zeros with an exponent above 308 as too big. It reads the shortest spelling of every
/// double exactly, so the preset reader hands it only those.

/// What the preset reader does with one JSON number as written.
enum class NumberSpelling {
    /// An integer RapidJSON reads as one (within 64 bits), NaN or Infinity: kept as written.
    as_written,
    /// A number RapidJSON converts as a double: replaced by `JsonNumber::text`.
    respelled,
    /// Above the largest double, or rounding to zero without being zero.
    beyond_double,
    /// NaN or Infinity followed by a fraction or an exponent ("Infe2"), which RapidJSON misreads.
    malformed,
};

struct JsonNumber {
    NumberSpelling spelling = NumberSpelling::as_written;
    /// The shortest text that reads back as the double nearest the number's decimal value, never
    /// in integer form ("-0.0", "25.0", "1e22", "2.5e-324"); set when `spelling` is `respelled`.
    char text[32]{};
    std::size_t size = 0;

    std::string_view view() const { return {text, size}; }
};

/// Sorts one number token that RapidJSON's reader accepted, as written.
JsonNumber respell_json_number(std::string_view token);

/// Respells in place, padded with spaces so that every offset stays, the numbers whose spelling
/// RapidJSON's reader refuses as too big although a double holds them ("0e400", 400 integer
/// digits and "e-300"). Only numbers outside strings, with a value and a delimiter on each side,
/// are touched; anything else is left for the reader to judge. True when a number was respelled.
bool respell_numbers_too_big_for_rapidjson(std::string& text);

} // namespace korvell::states::detail
