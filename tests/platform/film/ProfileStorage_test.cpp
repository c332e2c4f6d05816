/*
 * Tests film::ProfileStorage, a SQLite store of film profile records kept per id and revision. It
 * also covers the print storage, which behaves the same way but uses its own file. Records go in
 * through update_profile and come out through get_profile, get_profile_ids and get_ordered_index.
 * rows_of and execute_sql read or change the file directly to set up states the interface would
 * not produce. A writable storage also syncs at start-up with the .mlut files under LUTs/film: it
 * stops listing rows whose file is gone and fills expand settings from file attributes. Further
 * tests cover read-only and broken databases, corrupt rows, file permissions, and readers running
 * beside a writer.
 */
#include "platform/film/ProfileStorage.h"

#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "platform/print/ProfileStorage.h"
#include "platform/profiles/ProfileKey.h"
#include "platform/sqlite/Connection.h"
#include "tests/platform/support/DatabaseInspection.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace korvell::platform::film {
namespace {

using test::film_record;
using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// One profiles row as rows_of returns it; rows come sorted by id and then revision, so several
// revisions of one id appear oldest first.
struct row_view {
    std::string id;
    std::int64_t revision, is_actual, db_version, ordered_index, hash;
};

std::vector<row_view> rows_of(const std::string& database) {
    auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_only);
    auto statement = connection.prepare(
        "SELECT id, revision, is_actual, db_version, ordered_index, hash FROM profiles ORDER BY id, revision");
    std::vector<row_view> rows;
    while (statement.step())
        rows.push_back({statement.column_text(0), statement.column_int64(1), statement.column_int64(2),
                        statement.column_int64(3), statement.column_int64(4), statement.column_int64(5)});
    return rows;
}

struct FilmStorage : ::testing::Test {
    TempDir dir;
    ScopedEnv no_test_mode{"KORVELL_TEST_MODE_PROFILES", std::nullopt};
    std::string database = dir / ProfileStorage::default_file_name;

    /// A profile file under the container, so the start-up sync finds it.
    std::string add_profile_file(const std::string& name, const test::attribute_list& attributes = {}) {
        fs::create_directories(dir / "LUTs/film");
        test::write_mlut_file(dir / ("LUTs/film/" + name), attributes, {test::identity_lut_png(2)}, profile_key());
        return "/LUTs/film/" + name;
    }
};

TEST_F(FilmStorage, SchemaMatchesTheFileFormat) {
    ProfileStorage storage(dir.str(), false);
    EXPECT_EQ(test::table_info(database, "profiles"),
              (std::vector<std::string>{
                  "index INTEGER 1 - 1", "ordered_index INTEGER 1 - 0", "updated_at INTEGER 1 - 0", "id TEXT 1 - 0",
                  "caption TEXT 1 - 0", "hash INTEGER 1 - 0", "revision INTEGER 1 - 0", "is_actual INTEGER 1 1 0",
                  "data BLOB 1 - 0", "db_version INTEGER 1 0 0", "is_published INTEGER 1 0 0",
                  "is_video_enabled INTEGER 1 1 0", "is_photo_enabled INTEGER 1 1 0", "color_type INTEGER 1 0 0",
                  "film_type INTEGER 1 0 0"}));
    EXPECT_EQ(test::table_info(database, "instance"),
              (std::vector<std::string>{"index INTEGER 1 - 1", "instance_id INTEGER 1 - 0", "updated_at INTEGER 1 - 0",
                                        "hash INTEGER 1 - 0"}));
    EXPECT_EQ(test::table_info(database, "time_keys"),
              (std::vector<std::string>{"index INTEGER 1 - 1", "instance_id INTEGER 1 - 0", "updated_at INTEGER 1 - 0",
                                        "hash INTEGER 1 - 0", "time INTEGER 1 - 0"}));
    // idx_profiles_table_id is unique over (id, revision), so one id can hold several rows only
    // with distinct revisions.
    EXPECT_EQ(test::index_list(database, "profiles"),
              (std::vector<std::string>{"idx_profiles_actual 0: hash,is_actual,db_version",
                                        "idx_profiles_table_db_version 0: db_version",
                                        "idx_profiles_table_hash 0: hash", "idx_profiles_table_id 1: id,revision",
                                        "idx_profiles_table_ordered_index 0: ordered_index"}));
    EXPECT_EQ(test::index_list(database, "time_keys"), (std::vector<std::string>{"idx_time_keys_time 0: instance_id,time"}));
    EXPECT_EQ(test::index_list(database, "instance"),
              (std::vector<std::string>{"idx_instance 0: index", "idx_instance_hash 0: hash"}));
}

TEST_F(FilmStorage, ReadOnlyOnAnEmptyFolderCreatesNothing) {
    const test::LogWatch log;
    ProfileStorage storage(dir.str(), true);
    EXPECT_TRUE(storage.get_profile_ids().empty());
    // With no file every query fails softly: lookup gives 400, get_ordered_index gives -1, and
    // update_profile is refused with 604 before any file is created.
    const auto profile = storage.get_profile("a");
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().value(), 400);
    EXPECT_EQ(storage.get_ordered_index(film_record("a", 1)), -1);
    const auto update = storage.update_profile(film_record("a", 1), false);
    EXPECT_EQ(update.value(), 604);
    EXPECT_EQ(update.text, "Profile db is read only");
    EXPECT_FALSE(fs::exists(database));
    EXPECT_NE(log.new_text().find(" **** ProfileStorage[film_profiles_1_4.db] Error: "), std::string::npos);
}

TEST_F(FilmStorage, MissingFolderIsLoggedAtConstruction) {
    const test::LogWatch log;
    // The storage checks its folder at construction and logs; it does not create the folder.
    ProfileStorage storage(dir / "absent", true);
    EXPECT_NE(log.new_text().find("storage container dir is not created " + (dir / "absent")), std::string::npos);
    EXPECT_TRUE(storage.get_profile_ids().empty());
}

TEST_F(FilmStorage, StoresRecordsWithHashAndRevision) {
    ProfileStorage storage(dir.str(), false);
    auto record = film_record("kodak", 3);
    record.expand_mode = 2;
    record.expand_impact = 0.5f;
    // Non-default expand and color values show that every field survives the MessagePack round
    // trip.
    record.color_type = ProfileColorType{4};
    ASSERT_FALSE(storage.update_profile(record, false));

    const auto stored = storage.get_profile("kodak");
    ASSERT_TRUE(stored) << stored.error().text;
    EXPECT_EQ(*stored, record);
    const auto rows = rows_of(database);
    ASSERT_EQ(rows.size(), 1u);
    // New rows get the string hash of the id in signed form, db_version 1101 and is_actual 1.
    EXPECT_EQ(rows[0].hash, static_cast<std::int64_t>(string_hash("kodak")));
    EXPECT_EQ(rows[0].db_version, 1101);
    EXPECT_EQ(rows[0].is_actual, 1);

    const auto missing = storage.get_profile("fuji");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().value(), 602);
    EXPECT_EQ(missing.error().text, "Film profile has not been found...");
}

TEST_F(FilmStorage, NewestRevisionWins) {
    ProfileStorage storage(dir.str(), false);
    ASSERT_FALSE(storage.update_profile(film_record("a", 3), false));
    // A second actual row of another revision, as the fetcher may leave behind.
    auto newer = film_record("a", 5);
    // The SQL copies the row as revision 5 and the update gives it its own data, so two actual
    // rows share id a; the lookup must return the higher revision.
    newer.caption = "five";
    test::execute_sql(database, "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, data, "
                                "db_version) SELECT 0, 0, id, 'five', hash, 5, data, 1101 FROM profiles");
    auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_write_create);
    connection.prepare("UPDATE profiles SET data = ? WHERE revision = 5")
        .bind(1, nlohmann::json::to_msgpack(nlohmann::json(newer)))
        .run();
    const auto stored = storage.get_profile("a");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->revision, 5);
    EXPECT_EQ(stored->caption, "five");
}

TEST_F(FilmStorage, UpdateOnlyWhenNeeded) {
    ProfileStorage storage(dir.str(), false);
    ASSERT_FALSE(storage.update_profile(film_record("a", 3), false));
    // A marker value: if the next update rewrote the row, updated_at would no longer be 1.
    test::execute_sql(database, "UPDATE profiles SET updated_at = 1");

    const test::LogWatch same;
    // Same id, revision and publication: the row is not rewritten, and only a log line says it is
    // actual.
    ASSERT_FALSE(storage.update_profile(film_record("a", 3), false));
    EXPECT_NE(same.new_text().find(" **** ProfileStorage[film_profiles_1_4.db] profile a is actual"), std::string::npos);
    {
        auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_only);
        auto statement = connection.prepare("SELECT updated_at FROM profiles");
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.column_int64(0), 1); // untouched
    }

    struct update_case { const char* name; platform::ProfileInfo record; bool force; std::int64_t revision; };
    // Each case is one trigger for a rewrite: force, a higher revision, changed publication, and a
    // revision that the row is expected to hold only modulo 65536.
    const update_case cases[] = {
        {"force", film_record("a", 3), true, 3},
        {"newer revision", film_record("a", 4), false, 4},
        {"publication changed", film_record("a", 4, false), false, 4},
        {"revision above 16 bits", film_record("a", 70000), false, 70000 % 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::execute_sql(database, "UPDATE profiles SET updated_at = 1");
        const test::LogWatch log;
        ASSERT_FALSE(storage.update_profile(c.record, c.force));
        EXPECT_NE(log.new_text().find("profile a is updated"), std::string::npos);
        const auto rows = rows_of(database);
        ASSERT_EQ(rows.size(), 1u); // the older row was replaced
        EXPECT_EQ(rows[0].revision, c.revision);
    }
    // 70000 is still above the stored 4464: the same record updates again.
    const test::LogWatch again;
    ASSERT_FALSE(storage.update_profile(film_record("a", 70000, false), false));
    EXPECT_NE(again.new_text().find("profile a is updated"), std::string::npos);
}

TEST_F(FilmStorage, OldFormatRowIsReplaced) {
    ProfileStorage storage(dir.str(), false);
    ASSERT_FALSE(storage.update_profile(film_record("a", 3), false));
    test::execute_sql(database, "UPDATE profiles SET db_version = 0");
    const test::LogWatch log;
    ASSERT_FALSE(storage.update_profile(film_record("a", 3), false));
    EXPECT_NE(log.new_text().find("profile a is updated"), std::string::npos);
    EXPECT_EQ(rows_of(database).at(0).db_version, 1101);
}

TEST_F(FilmStorage, ListOrderAndRenumbering) {
    ProfileStorage storage(dir.str(), false);
    // Inserted as b, a, c but listed as a, b, c. The ordered_index of each row follows id order,
    // so a is 0, b is 1 and c is 2.
    for (const char* id : {"b", "a", "c"}) ASSERT_FALSE(storage.update_profile(film_record(id, 1), false));
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& row : rows_of(database)) EXPECT_EQ(row.ordered_index, row.id[0] - 'a') << row.id;
    EXPECT_EQ(storage.get_ordered_index(film_record("c", 1)), 2);

    // Clearing is_actual hides b both from the list and from get_ordered_index, which then gives
    // -1.
    test::execute_sql(database, "UPDATE profiles SET is_actual = 0 WHERE id = 'b'");
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(storage.get_ordered_index(film_record("b", 1)), -1);
}

TEST_F(FilmStorage, TestModeListsUnpublishedButNeverPhotoOnly) {
    ProfileStorage storage(dir.str(), false);
    ASSERT_FALSE(storage.update_profile(film_record("published", 1), false));
    // The third argument false makes the draft unpublished; photo below is published but not
    // video-enabled.
    ASSERT_FALSE(storage.update_profile(film_record("draft", 1, false), false));
    auto photo = film_record("photo", 1);
    photo.is_video_enabled = false;
    ASSERT_FALSE(storage.update_profile(photo, false));

    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"published"}));
    {
        // Read at every call, not at construction.
        ScopedEnv test_mode("KORVELL_TEST_MODE_PROFILES", "");
        EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"draft", "published"}));
    }
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"published"}));
    // Unlisted profiles can still be fetched by identifier.
    EXPECT_TRUE(storage.get_profile("photo"));
}

TEST_F(FilmStorage, StartUpSyncMarksMissingFilesAndFillsExpand) {
    // These file attributes should become expand_mode 4 and expand_impact 0.75 during the start-up
    // sync.
    const auto present = add_profile_file("present.mlut", {{"nsexpandBlendingMode", "4"}, {"nsexpandImpact", "0.75"}});
    const auto plain = add_profile_file("plain.mlut");
    {
        ProfileStorage writer(dir.str(), false);
        ASSERT_FALSE(writer.update_profile(film_record("present", 1, true, present), false));
        ASSERT_FALSE(writer.update_profile(film_record("plain", 1, true, plain), false));
        ASSERT_FALSE(writer.update_profile(film_record("gone", 1, true, "/LUTs/film/gone.mlut"), false));
        // c-gone points at c.mlut, which is never written, so it drops out like gone.
        ASSERT_FALSE(writer.update_profile(film_record("c-gone", 1, true, "/LUTs/film/c.mlut"), false));
    }
    ProfileStorage storage(dir.str(), false);
    // Only rows whose files exist stay listed, in id order.
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"plain", "present"}));
    const auto filled = storage.get_profile("present");
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->expand_mode, 4);
    EXPECT_EQ(filled->expand_impact, 0.75f);
    const auto defaults = storage.get_profile("plain");
    ASSERT_TRUE(defaults);
    // Without the attributes the sync leaves the defaults: mode 0 and impact 1.0.
    EXPECT_EQ(defaults->expand_mode, 0);
    EXPECT_EQ(defaults->expand_impact, 1.0f);
    // 1: among the listed rows plain comes first and present second.
    EXPECT_EQ(storage.get_ordered_index(*filled), 1);

    // The file of a row that is no longer actual comes back: the row stays not actual, and a
    // filled record is not read from its file again.
    test::write_mlut_file(dir / "LUTs/film/gone.mlut", {}, {test::identity_lut_png(2)}, profile_key());
    // updated_at 7 marks the row. It is still 7 after reopening, so the sync did not rewrite a row
    // whose expand values are already filled.
    test::execute_sql(database, "UPDATE profiles SET updated_at = 7 WHERE id = 'present'");
    ProfileStorage reopened(dir.str(), false);
    EXPECT_EQ(reopened.get_profile_ids(), (std::vector<std::string>{"plain", "present"}));
    for (const auto& row : rows_of(database)) {
        if (row.id == "gone") {
            EXPECT_EQ(row.is_actual, 0);
        }
    }
    auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_only);
    auto statement = connection.prepare("SELECT updated_at FROM profiles WHERE id = 'present'");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.column_int64(0), 7);
}

TEST_F(FilmStorage, StartUpSyncGetsPastAnExpandAttributeWithoutElement) {
    // An empty XMP array has no element 0 to convert; it must not stop the synchronisation of
    // the other rows.
    fs::create_directories(dir / "LUTs/film");
    std::string packet = test::profile_packet(true, {{"nsexpandBlendingMode", "MODE"}}, {});
    // Replaces the MODE value with an empty rdf:Seq, so the attribute is present but has no
    // element.
    packet.replace(packet.find(">MODE<"), 6, "><rdf:Seq/><");
    test::write_file(dir / "LUTs/film/odd.mlut", packet);
    {
        ProfileStorage writer(dir.str(), false);
        ASSERT_FALSE(writer.update_profile(film_record("odd", 1, true, "/LUTs/film/odd.mlut"), false));
        // gone follows odd in the sync, so it being unlisted proves the sync kept going past odd.
        ASSERT_FALSE(writer.update_profile(film_record("gone", 1, true, "/LUTs/film/gone.mlut"), false));
    }
    ProfileStorage storage(dir.str(), false);
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"odd"}));
    const auto odd = storage.get_profile("odd");
    ASSERT_TRUE(odd) << odd.error().text;
    // An attribute with no element leaves the default mode 0.
    EXPECT_EQ(odd->expand_mode, 0);
}

TEST_F(FilmStorage, CorruptRowsFailAloneAndLoseNothing) {
    const auto path = add_profile_file("good.mlut");
    {
        ProfileStorage writer(dir.str(), false);
        ASSERT_FALSE(writer.update_profile(film_record("good", 1, true, path), false));
        ASSERT_FALSE(writer.update_profile(film_record("bad", 1, true, path), false));
    }
    struct corrupt_case { const char* name; std::vector<std::uint8_t> data; };
    const corrupt_case cases[] = {
        {"not MessagePack", {0xc1, 0x00, 0x13}},
        {"trailing bytes", [] { auto d = nlohmann::json::to_msgpack(nlohmann::json(film_record("bad", 1))); d.push_back(0); return d; }()},
        {"missing required key", nlohmann::json::to_msgpack(nlohmann::json{{"id", "bad"}})},
        {"empty", {}},
        {"revision beyond 32 bits", [] {
             auto object = nlohmann::json(film_record("bad", 1));
             object["revision"] = 1e300;
             return nlohmann::json::to_msgpack(object);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_write_create);
            // Sets is_actual back to 1 as well, because the writable storage of the previous case
            // cleared it.
            connection.prepare("UPDATE profiles SET data = ?, is_actual = 1 WHERE id = 'bad'").bind(1, c.data).run();
        }
        const test::LogWatch log;
        // A read-only storage reports the corrupt row as 400 with text, logs an ERROR line, and
        // still serves good.
        ProfileStorage reader(dir.str(), true);
        const auto bad = reader.get_profile("bad");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().value(), 400);
        EXPECT_FALSE(bad.error().text.empty());
        EXPECT_NE(log.new_text().find("ERROR"), std::string::npos);
        EXPECT_TRUE(reader.get_profile("good"));

        // The start-up sync of a writable storage gets past the row: it is kept but no longer
        // actual, and every valid row stays as it was.
        ProfileStorage storage(dir.str(), false);
        // After the writable start-up sync the corrupt row is no longer actual, so the lookup
        // gives 602, not 400.
        EXPECT_EQ(storage.get_profile("bad").error().value(), 602);
        const auto good = storage.get_profile("good");
        ASSERT_TRUE(good) << good.error().text;
        EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"good"}));
        EXPECT_EQ(rows_of(database).size(), 2u); // the corrupt row is kept, only not listed
    }
}

TEST_F(FilmStorage, BrokenDatabaseFiles) {
    struct broken_case { const char* name; std::function<void(const std::string&)> make; };
    const broken_case cases[] = {
        {"not a database", [](const std::string& path) { test::write_file(path, std::string(8192, 'z')); }},
        {"missing tables", [](const std::string& path) { test::execute_sql(path, "CREATE TABLE other (x INTEGER)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const auto path = folder / ProfileStorage::default_file_name;
        c.make(path);
        // A snapshot taken before opening, to show that a read-only storage never changes the
        // file.
        const auto before = test::read_file(path);
        const test::LogWatch log;
        ProfileStorage storage(folder.str(), true);
        EXPECT_TRUE(storage.get_profile_ids().empty());
        const auto profile = storage.get_profile("a");
        ASSERT_FALSE(profile);
        EXPECT_EQ(profile.error().value(), 400);
        EXPECT_EQ(storage.get_ordered_index(film_record("a", 1)), -1);
        EXPECT_NE(log.new_text().find("ERROR"), std::string::npos);
        EXPECT_EQ(test::read_file(path), before); // read-only: never changed
    }
    // A writable storage repairs missing tables without touching the other ones.
    TempDir folder;
    const auto path = folder / ProfileStorage::default_file_name;
    test::execute_sql(path, "CREATE TABLE other (x INTEGER); INSERT INTO other VALUES (42)");
    ProfileStorage storage(folder.str(), false);
    // The writable storage adds its own tables next to the foreign one; table_info still finds
    // other's single column.
    EXPECT_FALSE(storage.update_profile(film_record("a", 1), false));
    EXPECT_EQ(storage.get_profile_ids(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(test::table_info(path, "other").size(), 1u);
}

TEST_F(FilmStorage, ReadOnlyDatabaseFileRefusesUpdates) {
    {
        ProfileStorage writer(dir.str(), false);
        ASSERT_FALSE(writer.update_profile(film_record("a", 1), false));
    }
    // Root writes through any permission bits, so the check runs in a child without root.
    ::chmod(dir.str().c_str(), 0755);
    ::chmod(database.c_str(), 0444);
    // Writes are checked in a forked child, so dropping root privileges does not affect the test
    // process.
    const pid_t child = fork();
    if (child == 0) {
        // Dropping to an unprivileged user and group lets the 0444 file mode take effect; exit
        // code 10 reports that the drop failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        ProfileStorage storage(dir.str(), false);
        const auto error = storage.update_profile(film_record("a", 2), false);
        const bool listed = storage.get_profile_ids() == std::vector<std::string>{"a"};
        // Exit 0 only if the update was refused with 604 and the existing row is still listed.
        // _exit skips the parent's atexit and static teardown in the child.
        _exit(error.value() == 604 && listed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The file still holds the single revision 1 row.
    EXPECT_EQ(rows_of(database).size(), 1u);
    EXPECT_EQ(rows_of(database).at(0).revision, 1);
}

TEST_F(FilmStorage, ReadersRunBesideAWriter) {
    {
        ProfileStorage writer(dir.str(), false);
        for (const char* id : {"a", "b", "c"}) ASSERT_FALSE(writer.update_profile(film_record(id, 1), false));
    }
    // Both open the same file. Four threads each run 40 rounds that list all three ids and fetch a
    // or c, while one thread raises b from revision 2 to 29; each failure is counted atomically.
    ProfileStorage reader(dir.str(), true);
    ProfileStorage writer(dir.str(), false);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                if (reader.get_profile_ids().size() != 3) ++failures;
                if (!reader.get_profile(i % 2 ? "a" : "c")) ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        for (int revision = 2; revision < 30; ++revision)
            if (writer.update_profile(film_record("b", revision), false)) ++failures;
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // 29 is the last revision the loop writes, since it stops before 30.
    EXPECT_EQ(reader.get_profile("b")->revision, 29);
}

TEST(PrintStorage, UsesItsOwnFile) {
    TempDir dir;
    ScopedEnv no_test_mode("KORVELL_TEST_MODE_PROFILES", std::nullopt);
    // Print and film storages share one folder but keep separate files, so a print record never
    // shows up in the film list.
    print::ProfileStorage print(dir.str(), false);
    ProfileStorage film(dir.str(), false);
    ASSERT_FALSE(print.update_profile(film_record("print-a", 1), false));
    EXPECT_EQ(print.get_path(), dir / "print_profiles_1_4.db");
    EXPECT_EQ(print.get_profile_ids(), (std::vector<std::string>{"print-a"}));
    EXPECT_TRUE(film.get_profile_ids().empty());
}

} // namespace
} // namespace korvell::platform::film
