/*
 * Supplies one static std::error_category for SQLite result codes, plus helpers that build errors
 * in it and test an error for SQLite's read-only failure. Categories compare by address, so every
 * caller must get the same instance.
 */
#include "platform/sqlite/SqliteCategory.h"

#include <sqlite3.h>

namespace korvell::platform::sqlite {

namespace {

class SqliteCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "SQLite"; }
    // sqlite3_errstr also accepts extended codes and returns the text of their primary code.
    std::string message(int value) const override { return sqlite3_errstr(value); }
};

} // namespace

const std::error_category& sqlite_category() noexcept {
    static const SqliteCategory category;
    return category;
}

std::system_error make_sqlite_error(int result_code, const std::string& what) {
    return std::system_error(result_code, sqlite_category(), what);
}

bool is_read_only_error(const std::error_code& code) noexcept {
    // The low byte holds the primary code, so an extended read-only code such as
    // SQLITE_READONLY_DBMOVED still matches SQLITE_READONLY.
    return code.category() == sqlite_category() && (code.value() & 0xff) == SQLITE_READONLY;
}

} // namespace korvell::platform::sqlite
