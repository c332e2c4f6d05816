/*
 * Read-only helpers that render a table's columns and declared indexes as plain strings, so a test
 * can compare a whole schema with one EXPECT_EQ. Each call opens its own read-only connection on
 * the database file.
 */
#pragma once

#include "platform/sqlite/Connection.h"

#include <string>
#include <vector>

namespace korvell::test {

/// "name TYPE notnull default pk" per column of a table, from PRAGMA table_info.
inline std::vector<std::string> table_info(const std::string& database, const std::string& table) {
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_only);
    auto statement =
        connection.prepare(R"(SELECT name, type, "notnull", ifnull(dflt_value, '-'), pk FROM pragma_table_info(?))");
    statement.bind(1, table);
    std::vector<std::string> columns;
    while (statement.step())
        columns.push_back(statement.column_text(0) + " " + statement.column_text(1) + " " +
                          std::to_string(statement.column_int64(2)) + " " + statement.column_text(3) + " " +
                          std::to_string(statement.column_int64(4)));
    return columns;
}

/// "name unique: col,col" per index we declared (SQLite's own autoindexes left out), by name.
inline std::vector<std::string> index_list(const std::string& database, const std::string& table) {
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_only);
    auto statement = connection.prepare(
        R"(SELECT name, "unique" FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY name)");
    statement.bind(1, table);
    std::vector<std::string> indexes;
    while (statement.step()) {
        std::string entry = statement.column_text(0) + " " + std::to_string(statement.column_int64(1)) + ":";
        // A second statement is prepared and stepped on the same connection while the outer one is
        // still mid-iteration.
        auto columns = connection.prepare("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        columns.bind(1, statement.column_text(0));
        // The first column follows the colon after a space and later ones follow commas, e.g.
        // "idx_items_flag 0: flag,name".
        std::string separator = " ";
        while (columns.step()) {
            entry += separator + columns.column_text(0);
            separator = ",";
        }
        indexes.push_back(entry);
    }
    return indexes;
}

} // namespace korvell::test
