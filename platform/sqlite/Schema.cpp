#include "platform/sqlite/Schema.h"

#include "platform/sqlite/Transaction.h"

#include <set>
#include <system_error>

namespace korvell::platform::sqlite {

namespace {

// Example: a column named size, of type INTEGER, with no constraints and default "0", becomes
// "size" INTEGER NOT NULL DEFAULT (0), with the name double-quoted.
std::string column_sql(const Column& column) {
    std::string sql = quote_identifier(column.name) + " " + column.type;
    if (!column.constraints.empty()) sql += " " + column.constraints;
    sql += " NOT NULL";
    if (column.default_value) sql += " DEFAULT (" + *column.default_value + ")";
    return sql;
}

bool table_exists(Connection& connection, const std::string& name) {
    // The table name is bound as a value, so it is matched literally and never becomes SQL text.
    auto statement = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    statement.bind(1, name);
    // One step is enough: it returns true only if a matching row exists.
    return statement.step();
}

std::set<std::string> column_names(Connection& connection, const std::string& table) {
    // pragma_table_info takes the table name as a bound value.
    auto statement = connection.prepare("SELECT name FROM pragma_table_info(?)");
    statement.bind(1, table);
    std::set<std::string> names;
    while (statement.step()) names.insert(statement.column_text(0));
    return names;
}

// The value a NOT NULL column added to existing rows takes when the declaration has no default.
std::string zero_value_of(const std::string& type) {
    // The type is compared exactly, so "TEXT" gives '' while a lower-case "text" falls through to
    // 0.
    if (type == "TEXT") return "''";
    if (type == "BLOB") return "x''";
    return "0";
}

} // namespace

// Each embedded double quote is doubled: my"col becomes "my""col".
std::string quote_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Schema::create_table_sql(const Table& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_identifier(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += column_sql(table.columns[i]);
    }
    return sql + ")";
}

std::vector<std::string> sync_schema(Connection& connection, const Schema& schema) {
    std::vector<std::string> notes;
    Transaction transaction(connection);
    for (const auto& table : schema.tables) {
        // A new table gets all its declared columns, so it needs no per-column check and the loop
        // moves on.
        if (!table_exists(connection, table.name)) {
            connection.execute(Schema::create_table_sql(table));
            continue;
        }
        const auto existing = column_names(connection, table.name);
        for (const auto& column : table.columns) {
            if (existing.contains(column.name)) continue;
            // SQLite refuses ADD COLUMN for a PRIMARY KEY or UNIQUE column, so such a column is
            // noted and skipped rather than aborting the whole sync.
            if (column.constraints.find("PRIMARY KEY") != std::string::npos ||
                column.constraints.find("UNIQUE") != std::string::npos) {
                notes.push_back("column " + table.name + "." + column.name + " cannot be added to existing rows");
                continue;
            }
            Column added = column;
            // Example: a missing TEXT column with no default is added with DEFAULT (''), so
            // existing rows get an empty string instead of breaking NOT NULL.
            if (!added.default_value) added.default_value = zero_value_of(column.type);
            connection.execute("ALTER TABLE " + quote_identifier(table.name) + " ADD COLUMN " + column_sql(added));
        }
    }
    for (const auto& index : schema.indexes) {
        std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " +
                          quote_identifier(index.name) + " ON " + quote_identifier(index.table) + " (";
        for (std::size_t i = 0; i < index.columns.size(); ++i) {
            if (i) sql += ", ";
            sql += quote_identifier(index.columns[i]);
        }
        sql += ")";
        // An index over rows that break it (duplicates, a column that could not be added) is
        // left out rather than losing those rows; the savepoint keeps the rest of the sync.
        Transaction step(connection);
        try {
            connection.execute(sql);
            step.commit();
        } catch (const std::system_error& error) {
            notes.push_back("index " + index.name + ": " + error.what());
        }
    }
    // Reached only when every table step succeeded; each index failure was caught and noted above.
    transaction.commit();
    return notes;
}

} // namespace korvell::platform::sqlite
