/*
 * Checks the base64 codec with a table of decode cases and a loop that encodes and then decodes.
 * Decoding must skip every character outside the alphabet, including line breaks, blanks and high
 * bytes. It must give the same result whether it is given a string or a byte vector.
 */
#include "platform/profiles/Base64.h"

#include <gtest/gtest.h>

namespace korvell::platform {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64, DecodesAndSkipsForeignCharacters) {
    struct decode_case { const char* name; std::string text; std::string expected; };
    const decode_case cases[] = {
        {"empty", "", ""},
        {"padded", "Zm9vYg==", "foob"},
        {"unpadded", "Zm9vYg", "foob"},
        {"one padding", "Zm9vYmE=", "fooba"},
        {"whole groups", "Zm9vYmFy", "foobar"},
        {"line breaks and blanks", "Zm9v\r\nYm\n Fy", "foobar"},
        {"garbage skipped", "Zm9v!!Ym@Fy*", "foobar"},
        {"single trailing character", "Zm9vY", "foo"},
        {"only padding", "====", ""},
        {"high bytes", "\xff\xfe" "Zg==", "f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(as_text(base64_decode(c.text)), c.expected);
        // The same text passed as a byte vector must decode identically, so both overloads behave
        // the same.
        EXPECT_EQ(as_text(base64_decode(std::vector<std::uint8_t>(c.text.begin(), c.text.end()))), c.expected);
    }
}

TEST(Base64, EncodeRoundTripsEveryLength) {
    std::vector<std::uint8_t> bytes;
    for (int size = 0; size < 20; ++size) {
        SCOPED_TRACE(size);
        const auto text = base64_encode(bytes);
        // Sizes 0 to 19 cover every length modulo 3, and the encoded text must always come in
        // whole groups of four characters.
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(base64_decode(text), bytes);
        // Byte values are size*37+200 cut to eight bits: 200, then 237, then 274 wraps to 18, so
        // both high and low bytes occur.
        bytes.push_back(static_cast<std::uint8_t>(size * 37 + 200));
    }
    EXPECT_EQ(base64_encode({'f', 'o', 'o', 'b'}), "Zm9vYg==");
}

} // namespace
} // namespace korvell::platform
