/*
 * Checks Error and its category: message() returns the text if any, otherwise the category's
 * wording for the code; the bool conversion is false only for ok among the listed cases; value()
 * is the enum's number. It also checks that format_error_message adds a fixed prefix and caps the
 * expansion, and that expected holds either a value or an Error.
 */
#include "core/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace korvell {
namespace {

// One table row: a trace label, the code, the text given to Error, the message expected back, and
// whether the Error converts to true.
struct message_case {
    const char* name;
    ErrorCode code;
    const char* text;
    const char* expected_message;
    bool failure;
};

// Several codes share "Unknown error" as their fallback, and non-empty text is returned as it
// stands, with no prefix added.
TEST(Error, MessageFallsBackToCategoryText) {
    static const message_case cases[] = {
        {"ok", ErrorCode::ok, "", "OK", false},
        {"unsupported format", ErrorCode::not_supported_format, "", "Not supported format", true},
        {"failed", ErrorCode::failed, "", "Unknown error", true},
        {"launch failed", ErrorCode::launch_failed, "", "Unknown error", true},
        {"not found", ErrorCode::not_found, "", "Unknown error", true},
        {"text is kept without prefix", ErrorCode::access_error, "no access", "no access", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Error error{c.code, c.text};
        EXPECT_EQ(error.message(), c.expected_message);
        EXPECT_EQ(static_cast<bool>(error), c.failure);
        EXPECT_EQ(error.value(), static_cast<int>(c.code));
    }
}

TEST(Error, DefaultIsSuccess) {
    const Error error;
    EXPECT_FALSE(error);
    EXPECT_EQ(error.value(), 0);
    // A default Error carries value 0 in the category named "Korvell".
    EXPECT_STREQ(error.code.category().name(), "Korvell");
}

TEST(Error, ErrorCodeFromEnumeratorUsesTheOneCategory) {
    const std::error_code code = ErrorCode::parse_error;
    EXPECT_EQ(code.value(), 604);
    // Comparing addresses shows that every code built from ErrorCode refers to the single
    // instance() object.
    EXPECT_EQ(&code.category(), &ErrorCategory::instance());
    EXPECT_STREQ(make_error_code(ErrorCode::memory_error).category().name(), "Korvell");
}

// After the move, moved keeps value 602 and the text; what is left in source is not checked.
TEST(Error, MoveKeepsCodeAndMovesText) {
    Error source{ErrorCode::not_found, "missing"};
    const Error moved = std::move(source);
    EXPECT_EQ(moved.value(), 602);
    EXPECT_EQ(moved.text, "missing");
}

// equivalent compares only the number, so 602 in the generic category counts as this category's
// 602.
TEST(ErrorCategory, EquivalentComparesValuesAcrossCategories) {
    const auto& category = ErrorCategory::instance();
    const std::error_code foreign(602, std::generic_category());
    EXPECT_TRUE(category.equivalent(foreign, 602));
    EXPECT_FALSE(category.equivalent(foreign, 603));
}

TEST(FormatErrorMessage, PrefixesExpansion) {
    EXPECT_EQ(format_error_message("File %s could not be found or has no certain permissions", "/data/a.db"),
              "Korvell error: File /data/a.db could not be found or has no certain permissions");
    EXPECT_EQ(format_error_message("%d-%s", 7, "x"), "Korvell error: 7-x");
}

// Only the expansion is capped: 1500 characters become 1023, and the 15-character "Korvell error:
// " prefix is added outside the cap, giving 1038 characters in all.
TEST(FormatErrorMessage, CutsExpansionAt1023Characters) {
    const std::string long_text(1500, 'a');
    const auto message = format_error_message("%s", long_text.c_str());
    EXPECT_EQ(message, "Korvell error: " + std::string(1023, 'a'));
}

// An unexpected Error reports has_value() false and keeps its code, here not_found's 602.
TEST(Expected, HoldsValueOrError) {
    const expected<int, Error> value = 5;
    const expected<int, Error> failure = unexpected(Error{ErrorCode::not_found, "none"});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 5);
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(failure.error().value(), 602);
}

} // namespace
} // namespace korvell
