// cereal's JSON archive must come first: it configures RapidJSON to throw instead of asserting.
#include <cereal/archives/json.hpp>
#include <cereal/types/vector.hpp>

#include "core/presets/ProfileList.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korvell::states::detail {
namespace {

/// Unusual ways to write the same number.
enum class Spelling {
    /// "0.", up to 400 zeros, the digits, and an exponent that makes up for the zeros.
    zeros_after_the_point,
    /// The digits, up to 400 zeros after them, and the exponent.
    trailing_zeros,
    /// The decimal expansion cut after 17 to 780 digits.
    long_significand,
    /// The digits as an integer, up to 300 zeros after them, and a negative exponent.
    integer_and_exponent,
};

struct SpellingCase {
    const char* name;
    Spelling spelling;
    /// Floats widened to doubles instead of doubles of every bit pattern.
    bool floats;
};

/// A finite double of random bits (subnormals a quarter of the time), a float's value, or zero.
double random_value(std::mt19937_64& random, bool floats) {
    for (;;) {
        std::uint64_t bits = random();
        if (bits % 16 == 0) return bits % 32 == 0 ? 0.0 : -0.0;
        double value = 0;
        if (floats) value = std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32));
        else value = std::bit_cast<double>(bits % 4 == 1 ? bits & 0x800fffffffffffffull : bits);
        if (std::isfinite(value)) return value;
    }
}

std::string spell(double value, Spelling spelling, std::mt19937_64& random) {
    char scientific[64];
    const auto end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    // value = sign digits * 10^(exponent - digits.size() + 1)
    const std::string text(scientific, end);
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits = text.substr(negative, e - negative);
    if (digits.size() > 1) digits.erase(1, 1);
    const int exponent = std::stoi(text.substr(e + 1));
    const int zeros = static_cast<int>(random() % 401);
    const std::string sign = negative ? "-" : "";
    switch (spelling) {
    case Spelling::zeros_after_the_point:
        return sign + "0." + std::string(zeros, '0') + digits + "e" + std::to_string(exponent + 1 + zeros);
    case Spelling::trailing_zeros:
        return sign + digits.substr(0, 1) + "." + digits.substr(1) + std::string(zeros, '0') + "e" +
               std::to_string(exponent);
    case Spelling::long_significand: {
        // glibc prints the exact decimal expansion, as many digits as asked for.
        std::vector<char> expansion(900);
        const int precision = static_cast<int>(16 + random() % 764);
        const int length = std::snprintf(expansion.data(), expansion.size(), "%.*e", precision, value);
        return std::string(expansion.data(), static_cast<std::size_t>(length));
    }
    case Spelling::integer_and_exponent: {
        // Zero has no digits to follow: "-0000e-5" is not JSON.
        const int trailing = value == 0 ? 0 : zeros % 301;
        return sign + digits + std::string(trailing, '0') + "e" +
               std::to_string(exponent - static_cast<int>(digits.size()) + 1 - trailing);
    }
    }
    return {};
}

class PresetDocumentNumbers : public testing::TestWithParam<SpellingCase> {};

// The archive's reader gives every number the double std::from_chars gives, to the last bit.
TEST_P(PresetDocumentNumbers, ReadAsTheDoubleNearestTheirValue) {
    std::mt19937_64 random(static_cast<std::uint64_t>(GetParam().spelling) * 2 + GetParam().floats);
    std::vector<double> expected;
    std::string text = "{\"x\": [";
    for (int i = 0; i < 300; ++i) {
        const std::string number = spell(random_value(random, GetParam().floats), GetParam().spelling, random);
        double value = 0;
        ASSERT_EQ(std::from_chars(number.data(), number.data() + number.size(), value).ec, std::errc{}) << number;
        expected.push_back(value);
        text += (i ? ", " : "") + number;
    }
    text += "]}";

    const Error error = prepare_preset_document(text);
    ASSERT_FALSE(error) << error.message();
    std::istringstream stream(text);
    cereal::JSONInputArchive archive(stream);
    std::vector<double> read;
    archive(cereal::make_nvp("x", read));
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read[i]), std::bit_cast<std::uint64_t>(expected[i]))
            << "number " << i << " read as " << read[i] << " instead of " << expected[i];
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, PresetDocumentNumbers,
    testing::Values(SpellingCase{"zeros_after_the_point", Spelling::zeros_after_the_point, false},
                    SpellingCase{"zeros_after_the_point_floats", Spelling::zeros_after_the_point, true},
                    SpellingCase{"trailing_zeros", Spelling::trailing_zeros, false},
                    SpellingCase{"trailing_zeros_floats", Spelling::trailing_zeros, true},
                    SpellingCase{"long_significand", Spelling::long_significand, false},
                    SpellingCase{"long_significand_floats", Spelling::long_significand, true},
                    SpellingCase{"integer_and_exponent", Spelling::integer_and_exponent, false},
                    SpellingCase{"integer_and_exponent_floats", Spelling::integer_and_exponent, true}),
    [](const testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvell::states::detail
