/*
 * Checks that vformat expands a printf-style format and va_list into a std::string of any length,
 * including an empty result and one of 5002 characters.
 */
#include "core/VFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace korvell {
namespace {

std::string format(const char* text, ...) {
    va_list args;
    va_start(args, text);
    auto result = vformat(text, args);
    va_end(args);
    return result;
}

TEST(VFormat, ExpandsWithoutLengthLimit) {
    EXPECT_EQ(format("%s=%d", "a", 7), "a=7");
    EXPECT_EQ(format(""), "");
    const std::string long_text(5000, 'x');
    EXPECT_EQ(format("[%s]", long_text.c_str()), "[" + long_text + "]");
}

} // namespace
} // namespace korvell
