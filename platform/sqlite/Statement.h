#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvell::platform::sqlite {

struct statement_finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
};

/// A prepared statement; owns its sqlite3_stmt. Values reach SQL only through `bind`, never
/// through the SQL text. Errors throw `std::system_error` of the SQLite category.
class Statement {
public:
    /// Takes ownership of `statement`; `connection` is borrowed for error messages.
    Statement(sqlite3* connection, sqlite3_stmt* statement) noexcept;

    /// Binds parameter `index` (1-based).
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::int32_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::span<const std::uint8_t> blob);
    Statement& bind(int index, const std::vector<std::uint8_t>& blob) {
        return bind(index, std::span<const std::uint8_t>(blob));
    }

    /// Binds every argument in order, from parameter 1.
    template <typename... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    /// Runs to the next row: true while a row is available, false when done.
    bool step();
    /// Runs a statement that returns no rows.
    void run();
    /// Makes the statement ready to run again; bindings are kept.
    void reset() noexcept;

    std::int64_t column_int64(int column) const noexcept;
    std::int32_t column_int32(int column) const noexcept { return static_cast<std::int32_t>(column_int64(column)); }
    std::string column_text(int column) const;
    std::vector<std::uint8_t> column_blob(int column) const;

private:
    sqlite3* connection_; // not owned
    std::unique_ptr<sqlite3_stmt, statement_finalizer> statement_;
};

} // namespace korvell::platform::sqlite
