#include "core/presets/JsonNumberSpelling.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace korvell::states::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Whether the integer RapidJSON reads as an integer: its 64-bit types hold it.
bool fits_rapidjson_integer(std::string_view token) {
    const char* const last = token.data() + token.size();
    if (token.starts_with('-')) {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(token.data(), last, value);
        return ec == std::errc{} && end == last;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), last, value);
    return ec == std::errc{} && end == last;
}

/// End of the JSON number that starts at `at`, or `at` when no complete one does.
std::size_t json_number_end(std::string_view text, std::size_t at) {
    std::size_t i = at;
    const auto digits = [&] {
        const std::size_t first = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        return i > first;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') ++i;
    else if (!digits()) return at;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return at;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return at;
    }
    return i;
}

/// Whether RapidJSON may refuse the number as too big: it does so, whatever the value, when the
/// integer part reaches 309 digits or the exponent exceeds 308 plus the fraction's digits.
bool may_be_too_big_for_rapidjson(std::string_view token) {
    const std::size_t sign = token.starts_with('-') ? 1 : 0;
    if (std::min(token.find_first_of(".eE"), token.size()) - sign >= 308) return true;
    const std::size_t e = token.find_first_of("eE");
    if (e == std::string_view::npos || token[e + 1] == '-') return false;
    std::string_view exponent = token.substr(token[e + 1] == '+' ? e + 2 : e + 1);
    exponent.remove_prefix(std::min(exponent.find_first_not_of('0'), exponent.size()));
    return exponent.size() > 3 || (exponent.size() == 3 && exponent > "308");
}

} // namespace

JsonNumber respell_json_number(std::string_view token) {
    JsonNumber number;
    const std::string_view magnitude = token.starts_with('-') ? token.substr(1) : token;
    if (magnitude.starts_with('N') || magnitude.starts_with('I')) {
        if (magnitude != "NaN" && magnitude != "Inf" && magnitude != "Infinity")
            number.spelling = NumberSpelling::malformed;
        return number;
    }
    if (token.find_first_of(".eE") == std::string_view::npos && fits_rapidjson_integer(token)) return number;

    // Correctly rounded, for any number of digits, and independent of the C locale.
    double value = 0;
    const char* const last = token.data() + token.size();
    const auto [end, ec] = std::from_chars(token.data(), last, value);
    if (ec == std::errc::result_out_of_range) {
        number.spelling = NumberSpelling::beyond_double;
        return number;
    }
    if (ec != std::errc{} || end != last) {
        number.spelling = NumberSpelling::malformed;
        return number;
    }
    // Shortest round-trip text; room is kept for the ".0" below.
    const auto written = std::to_chars(number.text, number.text + sizeof number.text - 2, value);
    if (written.ec != std::errc{}) {
        number.spelling = NumberSpelling::malformed;
        return number;
    }
    number.size = static_cast<std::size_t>(written.ptr - number.text);
    // "1e+22" as "1e22": one character less, so a respelling in place always fits.
    char* const plus = std::find(number.text, written.ptr, '+');
    if (plus != written.ptr) {
        std::copy(plus + 1, written.ptr, plus);
        --number.size;
    }
    // An integer spelling would reach the archive as an integer ("3" for "3.0", "-0" for -0.0).
    if (number.view().find_first_of(".e") == std::string_view::npos) {
        number.text[number.size++] = '.';
        number.text[number.size++] = '0';
    }
    number.spelling = NumberSpelling::respelled;
    return number;
}

bool respell_numbers_too_big_for_rapidjson(std::string& text) {
    bool respelled = false;
    const auto opens_value = [](char c) { return is_json_space(c) || c == ',' || c == ':' || c == '['; };
    const auto closes_value = [](char c) { return is_json_space(c) || c == ',' || c == ']' || c == '}'; };
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if ((c != '-' && !is_digit(c)) || (i > 0 && !opens_value(text[i - 1]))) continue;
        const std::size_t end = json_number_end(text, i);
        if (end == i) continue;
        const std::string_view token(text.data() + i, end - i);
        if ((end == text.size() || closes_value(text[end])) && may_be_too_big_for_rapidjson(token)) {
            const JsonNumber number = respell_json_number(token);
            if (number.spelling == NumberSpelling::respelled && number.size <= token.size()) {
                const auto at = text.begin() + static_cast<std::ptrdiff_t>(i);
                std::fill(std::copy(number.text, number.text + number.size, at),
                          text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
                respelled = true;
            }
        }
        i = end - 1;
    }
    return respelled;
}

} // namespace korvell::states::detail
