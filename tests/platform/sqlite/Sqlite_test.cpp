/*
 * Tests the SQLite wrapper layer. It covers open modes and errors reported as std::system_error in
 * the SQLite category, bound parameters, and transactions that roll back when unwound and nest as
 * savepoints. It also checks the write lock one transaction holds against a second connection,
 * schema sync that creates or widens tables without losing rows, and the once-per-path guard of
 * SyncRegistry. Each test uses its own database under a TempDir.
 */
#include "platform/sqlite/Connection.h"
#include "platform/sqlite/Schema.h"
#include "platform/sqlite/SqliteCategory.h"
#include "platform/sqlite/SyncRegistry.h"
#include "platform/sqlite/Transaction.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace korvell::platform::sqlite {
namespace {

using test::TempDir;

// Table names cannot be bound as parameters, so the name is spliced in through quote_identifier.
// COUNT(*) always yields one row, so a single step suffices.
std::int64_t count_rows(Connection& connection, const std::string& table) {
    auto statement = connection.prepare("SELECT COUNT(*) FROM " + quote_identifier(table));
    statement.step();
    return statement.column_int64(0);
}

TEST(SqliteConnection, ReadOnlyNeverCreatesTheFile) {
    TempDir dir;
    const auto path = dir / "missing.db";
    try {
        Connection::Open(path, Connection::Mode::read_only);
        FAIL() << "opened a missing file read-only";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().category().name(), std::string("SQLite"));
        // The error message names the path that failed.
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
    // The failed read-only open must not have left a file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SqliteConnection, NotADatabaseFailsOnFirstUse) {
    TempDir dir;
    const auto path = dir / "text.db";
    // The 4096 filler bytes are not a SQLite header. Opening still succeeds, because SQLite reads
    // the file only when the first statement runs.
    std::ofstream(path) << std::string(4096, 'x');
    auto connection = Connection::Open(path, Connection::Mode::read_only);
    EXPECT_THROW(connection.prepare("SELECT * FROM sqlite_master").step(), std::system_error);
}

TEST(SqliteConnection, ReadOnlyConnectionCannotWrite) {
    TempDir dir;
    const auto path = dir / "a.db";
    Connection::Open(path, Connection::Mode::read_write_create).execute("CREATE TABLE t (v INTEGER NOT NULL)");
    auto connection = Connection::Open(path, Connection::Mode::read_only);
    try {
        connection.execute("INSERT INTO t VALUES (1)");
        FAIL();
    } catch (const std::system_error& error) {
        // is_read_only_error classifies the code, so callers need not match raw SQLite values.
        EXPECT_TRUE(is_read_only_error(error.code()));
    }
}

TEST(SqliteStatement, BoundValuesAreDataNotSql) {
    TempDir dir;
    auto connection = Connection::Open(dir / "a.db", Connection::Mode::read_write_create);
    connection.execute("CREATE TABLE t (name TEXT NOT NULL, data BLOB NOT NULL, n INTEGER NOT NULL)");
    // Bound through ?, this text is stored verbatim and the table survives.
    const std::string hostile = "x'); DROP TABLE t; --";
    // The zero bytes in the middle and the 255 show that a blob is neither cut at a zero nor
    // changed in sign.
    const std::vector<std::uint8_t> blob{0, 1, 2, 0, 255};
    connection.prepare("INSERT INTO t VALUES (?, ?, ?)").bind_all(hostile, blob, std::int64_t{-1}).run();
    // Second row: empty text, empty blob and 2^62, a value past 32 bits. ORDER BY n puts the -1
    // row first.
    connection.prepare("INSERT INTO t VALUES (?, ?, ?)").bind_all("", std::vector<std::uint8_t>{}, std::int64_t{1} << 62).run();

    auto select = connection.prepare("SELECT name, data, n, typeof(data) FROM t ORDER BY n");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_text(0), hostile);
    EXPECT_EQ(select.column_blob(1), blob);
    EXPECT_EQ(select.column_int64(2), -1);
    ASSERT_TRUE(select.step());
    EXPECT_TRUE(select.column_blob(1).empty());
    EXPECT_EQ(select.column_text(3), "blob"); // an empty blob is not NULL
    EXPECT_EQ(select.column_int64(2), std::int64_t{1} << 62);
    EXPECT_FALSE(select.step());
}

TEST(SqliteTransaction, RollsBackOnUnwindingAndNestsAsSavepoint) {
    TempDir dir;
    auto connection = Connection::Open(dir / "a.db", Connection::Mode::read_write_create);
    connection.execute("CREATE TABLE t (v INTEGER NOT NULL)");
    auto insert = [&](int v) { connection.prepare("INSERT INTO t VALUES (?)").bind(1, std::int64_t{v}).run(); };

    // The throw leaves the scope without commit, so the destructor must roll back the insert.
    try {
        Transaction transaction(connection);
        insert(1);
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count_rows(connection, "t"), 0);
    EXPECT_FALSE(connection.in_transaction());

    {
        Transaction outer(connection);
        insert(1);
        {
            Transaction inner(connection); // savepoint: undoing it keeps the outer work
            insert(2);
        }
        {
            // A committed savepoint only becomes permanent when the outer transaction commits. The
            // result is 1 and 3, because 2 was undone when its inner transaction ended
            // uncommitted.
            Transaction inner(connection);
            insert(3);
            inner.commit();
        }
        outer.commit();
    }
    auto values = connection.prepare("SELECT v FROM t ORDER BY v");
    std::vector<std::int64_t> seen;
    while (values.step()) seen.push_back(values.column_int64(0));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 3}));
}

TEST(SqliteTransaction, ImmediateTransactionHoldsTheWriteLock) {
    TempDir dir;
    const auto path = dir / "a.db";
    auto first = Connection::Open(path, Connection::Mode::read_write_create);
    first.execute("CREATE TABLE t (v INTEGER NOT NULL)");
    // Going by the test name, this transaction takes the write lock when it begins, before any
    // write.
    Transaction transaction(first);
    // A 50 ms busy timeout keeps the blocked attempt short instead of waiting for the lock.
    auto second = Connection::Open(path, Connection::Mode::read_write_create, std::chrono::milliseconds(50));
    try {
        Transaction blocked(second);
        FAIL() << "a second writer got in";
    } catch (const std::system_error& error) {
        // Masking with 0xff strips the extended-code bits and leaves the primary result code.
        EXPECT_EQ(error.code().value() & 0xff, 5); // SQLITE_BUSY
    }
}

const Schema test_schema{
    {{"items",
      {Column{"index", "INTEGER", "UNIQUE PRIMARY KEY", {}}, Column{"name", "TEXT", "", {}},
       Column{"flag", "INTEGER", "", "1"}, Column{"data", "BLOB", "", {}}}}},
    {{"idx_items_name", "items", {"name"}, true}, {"idx_items_flag", "items", {"flag", "name"}, false}},
};

TEST(SqliteSchema, CreatesTablesAndIndexes) {
    TempDir dir;
    auto connection = Connection::Open(dir / "a.db", Connection::Mode::read_write_create);
    EXPECT_TRUE(sync_schema(connection, test_schema).empty());
    auto info = connection.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('items')");
    std::vector<std::string> rows;
    while (info.step())
        rows.push_back(info.column_text(0) + " " + info.column_text(1) + " " + std::to_string(info.column_int64(2)) +
                       " " + info.column_text(3) + " " + std::to_string(info.column_int64(4)));
    // The double spaces are empty text read from a NULL default; the UNIQUE on index also yields
    // the sqlite_autoindex entry listed below.
    EXPECT_EQ(rows, (std::vector<std::string>{"index INTEGER 1  1", "name TEXT 1  0", "flag INTEGER 1 1 0",
                                              "data BLOB 1  0"}));
    auto indexes = connection.prepare("SELECT name, \"unique\" FROM pragma_index_list('items') ORDER BY name");
    std::vector<std::string> names;
    while (indexes.step()) names.push_back(indexes.column_text(0) + "/" + std::to_string(indexes.column_int64(1)));
    EXPECT_EQ(names, (std::vector<std::string>{"idx_items_flag/0", "idx_items_name/1", "sqlite_autoindex_items_1/1"}));
    // Running again changes nothing.
    EXPECT_TRUE(sync_schema(connection, test_schema).empty());
}

TEST(SqliteSchema, AddsMissingColumnsAndKeepsRows) {
    TempDir dir;
    auto connection = Connection::Open(dir / "a.db", Connection::Mode::read_write_create);
    // An older file: fewer columns, an extra column of its own and rows that break the unique index.
    connection.execute("CREATE TABLE items (\"index\" INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL, old TEXT)");
    // Both rows share the name 'a', so the unique index on name cannot be built.
    connection.execute("INSERT INTO items (name, old) VALUES ('a', 'kept'), ('a', 'twin')");
    // The index that cannot be built is reported as one note, not thrown, and both rows stay.
    const auto notes = sync_schema(connection, test_schema);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("idx_items_name"), std::string::npos);
    EXPECT_EQ(count_rows(connection, "items"), 2);
    auto row = connection.prepare("SELECT old, flag, length(data), typeof(data) FROM items ORDER BY \"index\"");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.column_text(0), "kept");
    // The existing rows got the schema default 1 for flag. data has no default yet is NOT NULL,
    // and existing rows hold an empty blob there, length 0 and typeof blob.
    EXPECT_EQ(row.column_int64(1), 1);
    EXPECT_EQ(row.column_int64(2), 0);
    EXPECT_EQ(row.column_text(3), "blob");
}

// The missing column is the primary key. SQLite's ALTER TABLE cannot add a PRIMARY KEY or UNIQUE
// column, so sync reports items.index and leaves the row in place.
TEST(SqliteSchema, KeyColumnCannotBeAddedIsReported) {
    TempDir dir;
    auto connection = Connection::Open(dir / "a.db", Connection::Mode::read_write_create);
    connection.execute("CREATE TABLE items (name TEXT NOT NULL)");
    connection.execute("INSERT INTO items VALUES ('a')");
    const auto notes = sync_schema(connection, test_schema);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("items.index"), std::string::npos);
    EXPECT_EQ(count_rows(connection, "items"), 1);
}

// Eight threads alternate between two paths: odd i uses a, even i uses b. Each path's body must
// run exactly once, even though it throws, and later callers must treat the path as done.
TEST(SqliteSyncRegistry, RunsOncePerPath) {
    SyncRegistry registry;
    std::atomic<int> runs_a{0}, runs_b{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            registry.run_once(i % 2 ? "a" : "b", [&, i] {
                (i % 2 ? runs_a : runs_b)++;
                throw std::runtime_error("a failed sync still counts as done");
            });
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(runs_a, 1);
    EXPECT_EQ(runs_b, 1);
}

} // namespace
} // namespace korvell::platform::sqlite
