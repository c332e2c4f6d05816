#pragma once

#include "core/Expected.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace korvell {

/// Error codes produced by the system; the values are stored and shown to users, never renumber them.
enum class ErrorCode : std::int32_t {
    ok = 0,
    not_supported_format = 300,
    failed = 400,
    launch_failed = 500,
    not_found = 602,
    memory_error = 603,
    parse_error = 604,
    access_error = 605,
};

/// The "Korvell" error category; one instance per process.
class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int value) const override;
    std::error_condition default_error_condition(int value) const noexcept override;
    /// Compares values only: a code of another category with the same value is equivalent.
    bool equivalent(const std::error_code& code, int condition) const noexcept override;
    bool equivalent(int value, const std::error_condition& condition) const noexcept override;

    static const ErrorCategory& instance();
};

std::error_code make_error_code(ErrorCode code);

/// An error code with a message; code 0 with an empty text is success.
struct Error {
    std::error_code code{make_error_code(ErrorCode::ok)};
    std::string text;

    Error() = default;
    Error(std::error_code code_, std::string text_ = {}) : code(code_), text(std::move(text_)) {}
    Error(ErrorCode code_, std::string text_ = {}) : code(make_error_code(code_)), text(std::move(text_)) {}

    std::int32_t value() const noexcept { return code.value(); }
    /// `text` when set, else the category's text for the code.
    std::string message() const;
    /// True when the error reports a failure.
    explicit operator bool() const noexcept { return code.value() != 0; }
};

/// printf-style message prefixed with "Korvell error: "; the expansion is cut at 1,023 characters.
std::string format_error_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace korvell

template <>
struct std::is_error_code_enum<korvell::ErrorCode> : std::true_type {};
