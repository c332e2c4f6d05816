/*
 * Checks two functions. respell_json_number sorts one JSON number token into one of four outcomes:
 * kept as written, respelled as equivalent text, malformed, or beyond the range of a double.
 * respell_numbers_too_big_for_rapidjson scans a whole document and, in place, rewrites
 * whole-number tokens whose exponent exceeds 308. It pads each rewrite with spaces so the document
 * keeps its length and every later offset.
 */
#include "core/presets/JsonNumberSpelling.h"

#include <gtest/gtest.h>

#include <string>

namespace korvell::states::detail {
namespace {

TEST(JsonNumberSpelling, EachNumberIsKeptRespelledOrRefused) {
    using enum NumberSpelling;
    struct row { const char* name; std::string token; NumberSpelling spelling; const char* text; };
    // Integers that fit in signed or unsigned 64 bits are kept as written. One past either end
    // becomes its nearest double with ".0", so -9223372036854775809 reads as
    // -9223372036854775808.0. Any run of zeros becomes 0.0 or -0.0 whatever the exponent. Other
    // decimals become the shortest text that reads back as the same double: 2.5000…e-1 becomes
    // 0.25, and 4.94…e-324 becomes 5e-324.
    const row rows[] = {
        {"small integer", "3", as_written, ""},
        {"negative zero as an integer", "-0", as_written, ""},
        {"largest unsigned 64-bit", "18446744073709551615", as_written, ""},
        {"smallest signed 64-bit", "-9223372036854775808", as_written, ""},
        {"one above 64 bits", "18446744073709551616", respelled, "18446744073709551616.0"},
        {"one below signed 64 bits", "-9223372036854775809", respelled, "-9223372036854775808.0"},
        {"a class version written 3.0", "3.0", respelled, "3.0"},
        {"zero after 100 zeros", "0." + std::string(100, '0'), respelled, "0.0"},
        {"negative zero after 350 zeros", "-0." + std::string(350, '0'), respelled, "-0.0"},
        {"zero with a large exponent", "0.0e100", respelled, "0.0"},
        {"zeros made up for by the exponent", "0." + std::string(340, '0') + "25e340", respelled, "0.25"},
        {"an exponent with a plus sign", "1E+22", respelled, "1e22"},
        {"trailing zeros", "2.5000000000000000000000e-1", respelled, "0.25"},
        {"smallest subnormal", "4.9406564584124654e-324", respelled, "5e-324"},
        {"largest double", "1.7976931348623157e308", respelled, "1.7976931348623157e308"},
        {"long significand", "0." + std::string(800, '3'), respelled, "0.3333333333333333"},
        {"NaN", "NaN", as_written, ""},
        {"minus Infinity", "-Infinity", as_written, ""},
        {"Inf", "Inf", as_written, ""},
        {"an exponent after Inf", "Infe2", malformed, ""},
        {"a fraction after NaN", "NaN.5", malformed, ""},
        {"above the largest double", "1.7976931348623159e308", beyond_double, ""},
        {"rounds to zero", "2.4e-324", beyond_double, ""},
        {"1e400", "-1e400", beyond_double, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const JsonNumber number = respell_json_number(r.token);
        EXPECT_EQ(number.spelling, r.spelling);
        // view() is empty unless the token was respelled.
        EXPECT_EQ(number.view(), r.text);
    }
}

TEST(JsonNumberSpelling, NumbersRapidJsonCallsTooBigAreRespelledInPlace) {
    const std::string integer_digits = "1" + std::string(400, '0');
    struct row { const char* name; std::string text; std::string respelled; };
    // A token is rewritten only when it is a whole number with an exponent above 308. Its value
    // then replaces it and spaces fill the rest, so "0e400" becomes "0.0  ". Exponent 308, values
    // beyond a double, tokens inside strings or next to letters, and "0.e400" are left unchanged.
    const row rows[] = {
        {"zero with an exponent above 308", R"({"x":0e400})", R"({"x":0.0  })"},
        {"in an array, negative, exponent with a sign", "[1, -0.0E+999,2]", "[1, -0.0     ,2]"},
        {"400 integer digits and a negative exponent", "[" + integer_digits + "e-300]",
         "[1e100" + std::string(integer_digits.size(), ' ') + "]"},
        {"a whole document", "0e309", "0.0  "},
        // Left for the reader to judge.
        {"beyond a double", R"({"x":1e400})", R"({"x":1e400})"},
        {"an exponent of 308", R"({"x":0e308})", R"({"x":0e308})"},
        {"in a string", R"({"0e400": "[0e400]"})", R"({"0e400": "[0e400]"})"},
        {"after an escaped quote", R"({"a\" 0e400": 1})", R"({"a\" 0e400": 1})"},
        {"after a letter", R"({"x":a0e400})", R"({"x":a0e400})"},
        {"before a letter", R"({"x":0e400a})", R"({"x":0e400a})"},
        {"not a whole number", R"({"x":0.e400})", R"({"x":0.e400})"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = r.text;
        // The return value must be true exactly when the text was changed.
        EXPECT_EQ(respell_numbers_too_big_for_rapidjson(text), r.text != r.respelled);
        EXPECT_EQ(text, r.respelled);
    }
}

} // namespace
} // namespace korvell::states::detail
