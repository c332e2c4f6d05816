#pragma once

#include <string>
#include <system_error>

namespace korvell::platform::sqlite {

/// The "SQLite" error category: values are SQLite result codes (extended codes included).
const std::error_category& sqlite_category() noexcept;

/// A `std::system_error` of the SQLite category whose text names the operation and carries the
/// connection's own message.
std::system_error make_sqlite_error(int result_code, const std::string& what);

/// True when the error is SQLite's "attempt to write a readonly database" (any extended form).
bool is_read_only_error(const std::error_code& code) noexcept;

} // namespace korvell::platform::sqlite
