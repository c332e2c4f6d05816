#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvell::test {

/// Legal JSON spellings that RapidJSON 1.1's full-precision reader misreads, refuses as too big
/// or crashes on, with some that a double cannot hold.
struct SpelledNumber {
    const char* name;
    std::string text;
};

inline std::vector<SpelledNumber> spelled_numbers() {
    const auto zeros = [](std::size_t count) { return std::string(count, '0'); };
    return {
        {"23 zeros after the point", "0." + zeros(23)},
        {"100 zeros after the point", "0." + zeros(100)},
        {"zero, exponent 100", "0e100"},
        {"0.0, exponent 100", "0.0e100"},
        {"345 zeros after the point", "0." + zeros(345)},
        {"349 zeros after the point", "0." + zeros(349)},
        {"minus, 349 zeros after the point", "-0." + zeros(349)},
        {"minus, 350 zeros after the point", "-0." + zeros(350)},
        {"340 zeros then 25e340", "0." + zeros(340) + "25e340"},
        {"-2.5e-1", "-2.5e-1"},
        {"a significand of 800 digits", "12." + std::string(797, '5')},
        {"399 zeros then 0e400", "0." + zeros(399) + "0e400"},
        {"zero, exponent 400", "0e400"},
        {"minus 0.0, exponent 999", "-0.0E+999"},
        {"400 integer digits, exponent -399", "1" + zeros(400) + "e-399"},
        {"302 integer digits, exponent -301", "25" + zeros(300) + "e-301"},
        {"beyond: 340 zeros then 1", "0." + zeros(340) + "1"},
        {"beyond: 400 integer digits", "1" + zeros(400)},
    };
}

/// The double nearest the number's decimal value; none when a double cannot hold it.
inline std::optional<double> decimal_value(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace korvell::test
