#pragma once

#include "platform/sqlite/Connection.h"

#include <optional>
#include <string>
#include <vector>

namespace korvell::platform::sqlite {

/// A column as the code declares it. Every column is NOT NULL.
struct Column {
    std::string name;
    std::string type;        ///< "INTEGER", "TEXT" or "BLOB"
    std::string constraints; ///< e.g. "PRIMARY KEY"; empty for none
    std::optional<std::string> default_value; ///< SQL literal written as DEFAULT (value)
};

struct Table {
    std::string name;
    std::vector<Column> columns;
};

struct Index {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    bool unique = false;
};

/// The tables and indexes a database file is expected to hold. Names are constants of the
/// code, never data, so they may appear in SQL text.
struct Schema {
    std::vector<Table> tables;
    std::vector<Index> indexes;

    /// CREATE TABLE text of one table.
    static std::string create_table_sql(const Table& table);
};

/// Brings the file up to the declared schema in one transaction: creates missing tables and
/// indexes and adds missing columns. Never drops a table, a column or a row. A missing column
/// that SQLite cannot add in place (a key column) and an index that the stored rows violate are
/// left out and reported in the returned notes; SQLite errors throw.
std::vector<std::string> sync_schema(Connection& connection, const Schema& schema);

/// Double-quoted SQL identifier.
std::string quote_identifier(const std::string& name);

} // namespace korvell::platform::sqlite
