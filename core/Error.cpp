/*
 * Implements the "Korvell" std::error_category and the helpers that turn ErrorCode values and
 * printf-style text into errors.
 */
#include "core/Error.h"

#include <cstdarg>
#include <cstdio>

namespace korvell {

const char* ErrorCategory::name() const noexcept { return "Korvell"; }

std::string ErrorCategory::message(int value) const {
    // Only 0 and 300 have text here, so a 605 code with an empty Error::text shows as "Unknown
    // error".
    switch (value) {
    case 0: return "OK";
    case 300: return "Not supported format";
    default: return "Unknown error";
    }
}

std::error_condition ErrorCategory::default_error_condition(int value) const noexcept {
    return std::error_category::default_error_condition(value);
}

bool ErrorCategory::equivalent(const std::error_code& code, int condition) const noexcept {
    return code.value() == condition;
}

bool ErrorCategory::equivalent(int value, const std::error_condition& condition) const noexcept {
    return std::error_category::equivalent(value, condition);
}

const ErrorCategory& ErrorCategory::instance() {
    static const ErrorCategory category;
    return category;
}

// Found by argument-dependent lookup because is_error_code_enum is specialised, so
// ErrorCode::failed converts implicitly to std::error_code.
std::error_code make_error_code(ErrorCode code) {
    return {static_cast<int>(code), ErrorCategory::instance()};
}

std::string Error::message() const {
    return text.empty() ? code.message() : text;
}

std::string format_error_message(const char* format, ...) {
    // Zero-filled and passed with its size, so vsnprintf cuts a longer expansion at 1023
    // characters and the result always ends in a terminator.
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string("Korvell error: ") + buffer;
}

} // namespace korvell
