/*
 * Owns one SQLite connection handle and turns each failing SQLite result into a system_error of
 * the SQLite category. Open converts the UTF-8 path to its native form, opens with no
 * per-connection mutex and with extended result codes, and sets the busy timeout. prepare hands
 * out Statements that keep the raw connection pointer for their error text, so a Connection must
 * outlive its Statements.
 */
#include "platform/sqlite/Connection.h"

#include "os/Utf8.h"
#include "platform/sqlite/SqliteCategory.h"

#include <sqlite3.h>

namespace korvell::platform::sqlite {

void connection_closer::operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }

Connection::Connection(sqlite3* connection) noexcept : connection_(connection) {}

Connection Connection::Open(const std::string& path, Mode mode, std::chrono::milliseconds busy_timeout) {
    const auto native = utf8_to_native(path);
    // An empty native path is refused as CANTOPEN, because SQLite would otherwise open a private
    // temporary database for an empty file name.
    if (native.empty()) throw make_sqlite_error(SQLITE_CANTOPEN, "unable to open database file " + path);
    // read_only never creates a file, while read-write adds CREATE. NOMUTEX depends on the
    // one-thread-at-a-time use stated for the class.
    const int flags = (mode == Mode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(native.c_str(), &raw, flags, nullptr);
    // SQLite can hand back a handle even when opening fails, so the handle is wrapped before the
    // check to close it on the throw path too.
    Connection connection(raw); // owns the handle even when opening failed
    if (result != SQLITE_OK) {
        // With a handle, sqlite3_errmsg gives the specific reason; with none, the generic text of
        // the code is used.
        const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(result);
        throw make_sqlite_error(result, message + ": " + path);
    }
    // The timeout is passed in milliseconds as an int, so the default of 5 s becomes 5000.
    sqlite3_busy_timeout(raw, static_cast<int>(busy_timeout.count()));
    return connection;
}

void Connection::execute(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(connection_.get(), sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // The message buffer belongs to SQLite and is freed after it is copied. The thrown value
        // is the connection's extended code, not the primary code returned by sqlite3_exec.
        std::string text = message ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw make_sqlite_error(sqlite3_extended_errcode(connection_.get()), text + " (" + sql + ")");
    }
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int result = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // The statement is wrapped before the check so that it is finalized if the check throws. raw
    // can be null with an OK result when the SQL holds only whitespace or comments.
    Statement statement(connection_.get(), raw);
    if (result != SQLITE_OK)
        throw make_sqlite_error(result, std::string(sqlite3_errmsg(connection_.get())) + " (" + std::string(sql) + ")");
    return statement;
}

// Autocommit is off (0) exactly while a BEGIN or savepoint is open on this connection.
bool Connection::in_transaction() const noexcept { return sqlite3_get_autocommit(connection_.get()) == 0; }

std::int64_t Connection::last_insert_rowid() const noexcept { return sqlite3_last_insert_rowid(connection_.get()); }

} // namespace korvell::platform::sqlite
