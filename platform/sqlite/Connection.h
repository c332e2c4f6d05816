#pragma once

#include "platform/sqlite/Statement.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace korvell::platform::sqlite {

struct connection_closer {
    void operator()(sqlite3* connection) const noexcept;
};

/// One open database connection; owns its sqlite3 handle. Used by one thread at a time.
/// Errors throw `std::system_error` of the SQLite category.
class Connection {
public:
    enum class Mode {
        read_only,         ///< never creates or changes the file
        read_write_create, ///< creates the file when it is missing
    };

    /// Opens the database at a UTF-8 path. Waits up to `busy_timeout` for another process's lock.
    static Connection Open(const std::string& path, Mode mode,
                           std::chrono::milliseconds busy_timeout = std::chrono::seconds(5));

    /// Runs fixed SQL text (schema and transaction control only; data goes through `prepare`).
    void execute(const std::string& sql);
    Statement prepare(std::string_view sql);

    /// True while a transaction is open on this connection.
    bool in_transaction() const noexcept;
    std::int64_t last_insert_rowid() const noexcept;

private:
    explicit Connection(sqlite3* connection) noexcept;

    std::unique_ptr<sqlite3, connection_closer> connection_;
};

} // namespace korvell::platform::sqlite
