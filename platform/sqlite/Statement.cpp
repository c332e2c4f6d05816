/*
 * Wraps a prepared sqlite3_stmt, finalized by its deleter, together with the raw connection
 * pointer used for error messages. Each bind throws on failure and returns the statement so calls
 * can be chained. step returns true for each row and false at the end, and the column readers read
 * the current row. Text and blobs are bound with SQLITE_TRANSIENT, so SQLite copies them and the
 * caller's buffers need not outlive the bind.
 */
#include "platform/sqlite/Statement.h"

#include "platform/sqlite/SqliteCategory.h"

#include <sqlite3.h>

namespace korvell::platform::sqlite {

void statement_finalizer::operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }

Statement::Statement(sqlite3* connection, sqlite3_stmt* statement) noexcept
    : connection_(connection), statement_(statement) {}

namespace {

void check_bind(int result, sqlite3* connection) {
    if (result != SQLITE_OK) throw make_sqlite_error(result, std::string("bind: ") + sqlite3_errmsg(connection));
}

} // namespace

Statement& Statement::bind(int index, std::int64_t value) {
    // Parameter indexes are 1-based; an index out of range returns SQLITE_RANGE, which check_bind
    // throws.
    check_bind(sqlite3_bind_int64(statement_.get(), index, value), connection_);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    check_bind(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
               connection_);
    return *this;
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> blob) {
    // A zero-length blob must still be a blob, not NULL (every column is NOT NULL).
    static const std::uint8_t empty = 0;
    // A null data pointer would bind NULL. Pointing at a static byte with size 0 binds an empty
    // blob instead.
    check_bind(sqlite3_bind_blob64(statement_.get(), index, blob.empty() ? &empty : blob.data(), blob.size(),
                                   SQLITE_TRANSIENT),
               connection_);
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // The connection's extended code is used as the error value, and the message names the
    // statement's SQL text.
    throw make_sqlite_error(sqlite3_extended_errcode(connection_),
                            std::string(sqlite3_errmsg(connection_)) + " (" + sqlite3_sql(statement_.get()) + ")");
}

// Steps to completion and discards any rows; meant for statements that return none.
void Statement::run() {
    while (step()) {
    }
}

// The result is ignored because reset only repeats an error that step has already thrown. Bindings
// survive a reset, and a reset is needed before stepping again after DONE or an error.
void Statement::reset() noexcept { sqlite3_reset(statement_.get()); }

std::int64_t Statement::column_int64(int column) const noexcept {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::column_text(int column) const {
    const auto* text = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // The text pointer is fetched before the byte count, the order SQLite requires for a correct
    // size after conversion. The bytes are copied because the pointer is valid only until the next
    // step, and a NULL column yields an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> Statement::column_blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // A zero-length blob comes back as a null pointer, so it yields an empty vector.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

} // namespace korvell::platform::sqlite
