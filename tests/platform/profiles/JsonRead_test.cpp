/*
 * Checks impl::read_integer, which must return an integer only when the JSON value equals one
 * exactly within the target type's range, and throw otherwise.
 */
#include "platform/profiles/JsonRead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvell::platform {
namespace {

using json = nlohmann::json;

/// The value read_integer<T> gives for a JSON text, or nothing when it throws.
template <typename T>
std::optional<T> integer_of(const std::string& text) {
    try {
        // Parse errors and read_integer's throws both derive from json::exception, so either
        // becomes nullopt.
        return impl::read_integer<T>(json::parse(text));
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

TEST(JsonRead, IntegersAreReadExactlyOrRefused) {
    struct integer_case {
        const char* text;
        std::optional<std::uint64_t> as_uint64;
        std::optional<std::int64_t> as_int64;
        std::optional<std::uint8_t> as_uint8;
    };
    // "1e3" is a floating value equal to 1000 and is accepted, and "-0.0" counts as 0, while 1.5
    // and 1e99 are refused. 256 fits the 64-bit types but not uint8; 2^63 fits only uint64; 2^64
    // fits none. Strings, booleans and null are always refused.
    const integer_case cases[] = {
        {"0", 0, 0, 0},
        {"255", 255, 255, 255},
        {"256", 256, 256, std::nullopt},
        {"-1", std::nullopt, -1, std::nullopt},
        {"1e3", 1000, 1000, std::nullopt},
        {"-0.0", 0, 0, 0},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
        {"-1.5", std::nullopt, std::nullopt, std::nullopt},
        {"1e99", std::nullopt, std::nullopt, std::nullopt},
        {"-1e99", std::nullopt, std::nullopt, std::nullopt},
        {"18446744073709551615", 18446744073709551615u, std::nullopt, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt},
        {"9223372036854775807", 9223372036854775807u, 9223372036854775807, std::nullopt},
        {"9223372036854775808", 9223372036854775808u, std::nullopt, std::nullopt},
        {"-9223372036854775808", std::nullopt, INT64_MIN, std::nullopt},
        {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integer_of<std::uint64_t>(c.text), c.as_uint64);
        EXPECT_EQ(integer_of<std::int64_t>(c.text), c.as_int64);
        EXPECT_EQ(integer_of<std::uint8_t>(c.text), c.as_uint8);
    }
    // A non-integral number throws out_of_range while a string throws type_error, so callers can
    // tell the two failures apart.
    EXPECT_THROW(impl::read_integer<int>(json(1.5)), json::out_of_range);
    EXPECT_THROW(impl::read_integer<int>(json("1")), json::type_error);
}

} // namespace
} // namespace korvell::platform
