/*
 * Tests camera::ProfileStorage, which keeps vendors, models, formats and profiles in one SQLite
 * file and answers list and lookup queries. A writable storage creates the schema; fill then
 * inserts rows directly, as the fetcher would, and most tests read them through a read-only
 * storage. The tests check the exact table layout, ordering by name or caption, and the hiding of
 * unpublished and photo-only entries. KORVELL_TEST_MODE_PROFILES, read when the storage is
 * constructed, lifts the hiding of unpublished entries. They also check error values for missing
 * or undecodable rows, the repair of zero hashes by a writable storage, and behaviour with no file
 * or no tables.
 */
#include "platform/camera/ProfileStorage.h"

#include "core/StringHash.h"
#include "platform/sqlite/Connection.h"
#include "tests/platform/support/DatabaseInspection.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvell::platform::camera {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

CameraVendorInfo vendor(const std::string& id, const std::string& name) {
    CameraVendorInfo info;
    info.id = id;
    info.name = name;
    info.caption = name;
    return info;
}

CameraModelInfo model(const std::string& id, const std::string& name, const std::string& vendor_id) {
    CameraModelInfo info;
    info.id = id;
    info.name = name;
    info.vendor_id = vendor_id;
    // Both format ids match profiles that fill inserts.
    info.formats = {"logc3", "logc4"};
    return info;
}

// Every profile sits under vendor arri and model alexa and uses its own id as format id, so
// get_formats("arri", "alexa") sees each inserted profile and the unique vendor/model/format index
// is not hit.
test::camera_profile_row profile(const std::string& id, const std::string& caption, bool published = true,
                                 bool video = true) {
    test::camera_profile_row row;
    row.info.id = id;
    row.info.caption = caption;
    row.info.vendor_id = "arri";
    row.info.model_id = "alexa";
    row.info.format_id = id;
    row.info.revision = 2;
    row.info.is_published = published;
    row.info.is_video_enabled = video;
    row.info.local_path = "/LUTs/camera/" + id + ".clut";
    return row;
}

struct CameraStorage : ::testing::Test {
    TempDir dir;
    // Unset here so storages hide unpublished rows; tests set it in a local scope when they need
    // test mode.
    ScopedEnv no_test_mode{"KORVELL_TEST_MODE_PROFILES", std::nullopt};
    std::string database = dir / ProfileStorage::file_name;

    /// A database with its tables, made by a writable storage, then filled like the fetcher does.
    void fill() {
        // Opened writable only so the file and its tables exist before the direct inserts; it
        // lives until fill returns.
        ProfileStorage writer(dir.str(), false);
        // zeta is inserted before arri (named Alpha), so the listing test can see sorting by name.
        // The last argument false marks hidden, and below draft, as unpublished.
        test::insert_camera_vendor(database, vendor("zeta", "Zeta"), true);
        test::insert_camera_vendor(database, vendor("arri", "Alpha"), true);
        test::insert_camera_vendor(database, vendor("hidden", "Hidden"), false);
        test::insert_camera_model(database, model("alexa", "Alexa", "arri"), true);
        test::insert_camera_model(database, model("amira", "Amira", "arri"), true);
        test::insert_camera_model(database, model("draft", "Draft", "arri"), false);
        test::insert_camera_profile(database, profile("logc4", "LogC4"));
        test::insert_camera_profile(database, profile("logc3", "LogC3"));
        // photo is published but not video-enabled; beta is video-enabled but unpublished.
        test::insert_camera_profile(database, profile("photo", "Photo", true, false));
        test::insert_camera_profile(database, profile("beta", "Beta", false));
    }
};

TEST_F(CameraStorage, SchemaMatchesTheFileFormat) {
    ProfileStorage storage(dir.str(), false);
    const auto info = test::table_info(database, "profiles");
    // The fourth field of each string is the column default. That is why updated_at is checked
    // only by prefix: its default is the open time.
    ASSERT_EQ(info.size(), 13u);
    const std::vector<std::string> fixed = {
        "id TEXT 1 - 1", "hash INTEGER 1 0 0", "caption TEXT 1 - 0", "is_published INTEGER 1 0 0",
        "is_video_enabled INTEGER 1 0 0", "is_photo_enabled INTEGER 1 0 0", "db_version INTEGER 1 0 0"};
    EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 7), fixed);
    // rfind with position 0 returning 0 is a prefix test.
    EXPECT_EQ(info[7].rfind("updated_at INTEGER 1 ", 0), 0u);
    EXPECT_NE(info[7], "updated_at INTEGER 1 - 0"); // the open time as default
    EXPECT_EQ(std::vector<std::string>(info.begin() + 8, info.end()),
              (std::vector<std::string>{"vendor_id TEXT 1 - 0", "model_id TEXT 1 - 0", "format_id TEXT 1 - 0",
                                        "revision INTEGER 1 - 0", "data BLOB 1 - 0"}));
    const auto vendors = test::table_info(database, "vendors");
    ASSERT_EQ(vendors.size(), 5u);
    EXPECT_EQ(vendors[0], "id TEXT 1 - 1");
    EXPECT_EQ(vendors[1], "name TEXT 1 - 0");
    EXPECT_EQ(vendors[2], "is_published INTEGER 1 0 0");
    EXPECT_EQ(vendors[4], "data BLOB 1 - 0");
    for (const char* table : {"models", "formats"}) {
        SCOPED_TRACE(table);
        const auto columns = test::table_info(database, table);
        ASSERT_EQ(columns.size(), 6u);
        EXPECT_EQ(columns[0], "id TEXT 1 - 1");
        EXPECT_EQ(columns[1], "name TEXT 1 - 0");
        EXPECT_EQ(columns[2], "vendor_id TEXT 1 - 0");
        EXPECT_EQ(columns[3], "is_published INTEGER 1 0 0");
        EXPECT_EQ(columns[5], "data BLOB 1 - 0");
    }
    // The number after each index name is 1 only for idx_profile_id, which spans vendor, model and
    // format.
    EXPECT_EQ(test::index_list(database, "profiles"),
              (std::vector<std::string>{"idx_profile_caption 0: caption", "idx_profile_id 1: vendor_id,model_id,format_id",
                                        "idx_profiles_table_hash 0: hash"}));
    EXPECT_EQ(test::index_list(database, "formats"),
              (std::vector<std::string>{"idx_format_name 0: name", "idx_format_vendor_id 0: vendor_id"}));
    EXPECT_EQ(test::index_list(database, "models"),
              (std::vector<std::string>{"idx_model_name 0: name", "idx_model_vendor_id 0: vendor_id"}));
    EXPECT_EQ(test::index_list(database, "vendors"), (std::vector<std::string>{"idx_vendor_name 0: name"}));
}

TEST_F(CameraStorage, ListsInOrderAndFiltersUnpublished) {
    fill();
    ProfileStorage storage(dir.str(), true);
    std::vector<std::string> names;
    // Alpha comes before Zeta although zeta was inserted first; the unpublished hidden vendor is
    // left out.
    for (const auto& v : storage.get_vendors()) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zeta"}));

    names.clear();
    for (const auto& m : storage.get_models("arri")) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alexa", "Amira"}));
    // A listed model compares equal to the info that was inserted, formats included.
    EXPECT_EQ(storage.get_models("arri").front(), model("alexa", "Alexa", "arri"));
    EXPECT_TRUE(storage.get_models("zeta").empty());

    names.clear();
    for (const auto& p : storage.get_formats("arri", "alexa")) names.push_back(p.caption);
    EXPECT_EQ(names, (std::vector<std::string>{"LogC3", "LogC4"})); // photo-only and unpublished left out
    // amira has no profiles, because every fixture profile uses model alexa.
    EXPECT_TRUE(storage.get_formats("arri", "amira").empty());

    // Test mode is read once, when the storage is made.
    ScopedEnv test_mode("KORVELL_TEST_MODE_PROFILES", "1");
    // Still 2: this storage was made before the variable was set.
    EXPECT_EQ(storage.get_vendors().size(), 2u);
    ProfileStorage tester(dir.str(), true);
    // Test mode adds hidden and draft. The formats list has 3 entries: logc3, logc4 and
    // unpublished beta, while the photo-only profile stays out.
    EXPECT_EQ(tester.get_vendors().size(), 3u);
    EXPECT_EQ(tester.get_models("arri").size(), 3u);
    EXPECT_EQ(tester.get_formats("arri", "alexa").size(), 3u);
}

TEST_F(CameraStorage, GetProfileByIdentifier) {
    fill();
    ProfileStorage storage(dir.str(), true);
    const auto found = storage.get_profile("logc3");
    ASSERT_TRUE(found) << found.error().text;
    EXPECT_EQ(found->caption, "LogC3");
    EXPECT_EQ(found->local_path, "/LUTs/camera/logc3.clut");

    struct missing_case { const char* name; std::string id; };
    // An unpublished row is reported exactly like an absent one: value 602 with the same text.
    const missing_case cases[] = {{"no row", "nothing"}, {"unpublished", "beta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto missing = storage.get_profile(c.id);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().value(), 602);
        EXPECT_EQ(missing.error().text, "Camera profile has not been found...");
    }
    // An empty value still turns test mode on, so a fresh storage finds unpublished beta.
    ScopedEnv test_mode("KORVELL_TEST_MODE_PROFILES", "");
    EXPECT_TRUE(ProfileStorage(dir.str(), true).get_profile("beta"));
}

TEST_F(CameraStorage, CorruptRowEmptiesItsListOnly) {
    fill();
    {
        // Model amira gets a byte sequence that does not decode, and profile logc4 gets valid
        // MessagePack whose caption is a number, not a string.
        auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_write_create);
        connection.prepare("UPDATE models SET data = ? WHERE id = 'amira'").bind(1, std::vector<std::uint8_t>{0xc1}).run();
        connection.prepare("UPDATE profiles SET data = ? WHERE id = 'logc4'")
            .bind(1, nlohmann::json::to_msgpack(nlohmann::json{{"caption", 5}}))
            .run();
    }
    ProfileStorage storage(dir.str(), true);
    const test::LogWatch log;
    // One bad model row empties the whole arri model list and logs exactly one error line.
    EXPECT_TRUE(storage.get_models("arri").empty());
    const auto text = log.new_text();
    EXPECT_NE(text.find(" **** camera::ProfileStorage Error: "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    // Alexa's format list is empty because logc4 is among its rows; the vendor list still has its
    // 2 entries.
    EXPECT_TRUE(storage.get_formats("arri", "alexa").empty());
    const auto bad = storage.get_profile("logc4");
    ASSERT_FALSE(bad);
    // A row that exists but fails to decode gives 400, not the 602 of a missing row, and the other
    // profiles remain reachable.
    EXPECT_EQ(bad.error().value(), 400);
    EXPECT_TRUE(storage.get_profile("logc3"));
    EXPECT_EQ(storage.get_vendors().size(), 2u);
}

TEST_F(CameraStorage, WritableStorageRepairsMissingHashes) {
    fill();
    // Both extra rows have hash 0. old carries db_version 1101, the value the film storage writes,
    // and future carries 1102.
    auto old_row = profile("old", "Old");
    old_row.hash = 0;
    old_row.db_version = 1101;
    old_row.info.format_id = "old";
    auto future_row = profile("future", "Future");
    future_row.hash = 0;
    future_row.db_version = 1102;
    test::insert_camera_profile(database, old_row);
    test::insert_camera_profile(database, future_row);

    ProfileStorage reader(dir.str(), true);
    EXPECT_EQ(reader.get_profile("old").error().value(), 602); // read-only: nothing repaired

    ProfileStorage storage(dir.str(), false);
    EXPECT_TRUE(storage.get_profile("old"));
    // Only the 1101 row is repaired; the 1102 row keeps hash 0 and still cannot be found.
    EXPECT_EQ(storage.get_profile("future").error().value(), 602);
    auto connection = sqlite::Connection::Open(database, sqlite::Connection::Mode::read_only);
    // ORDER BY id puts future before old, so the first step reads the zero hash.
    auto statement = connection.prepare("SELECT id, hash FROM profiles WHERE id IN ('old', 'future') ORDER BY id");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.column_int64(1), 0); // future
    ASSERT_TRUE(statement.step());
    // The repaired hash is string_hash of the id, stored as a signed 64-bit value.
    EXPECT_EQ(statement.column_int64(1), static_cast<std::int64_t>(string_hash("old")));
}

TEST_F(CameraStorage, ReadOnlyWithoutFileOrTables) {
    const test::LogWatch log;
    // No database file: every list is empty, lookups give 400, the error is logged, and the
    // read-only storage never creates the file.
    ProfileStorage empty(dir.str(), true);
    EXPECT_TRUE(empty.get_vendors().empty());
    EXPECT_TRUE(empty.get_models("arri").empty());
    EXPECT_TRUE(empty.get_formats("arri", "alexa").empty());
    EXPECT_EQ(empty.get_profile("x").error().value(), 400);
    EXPECT_FALSE(fs::exists(database));
    EXPECT_NE(log.new_text().find(" **** camera::ProfileStorage Error: "), std::string::npos);

    // A database that exists but lacks the storage tables: the lookup still gives 400 and passes
    // on SQLite's "no such table" text.
    test::execute_sql(database, "CREATE TABLE unrelated (x INTEGER)");
    ProfileStorage no_tables(dir.str(), true);
    EXPECT_TRUE(no_tables.get_vendors().empty());
    const auto missing = no_tables.get_profile("x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().value(), 400);
    EXPECT_NE(missing.error().text.find("no such table"), std::string::npos);
}

} // namespace
} // namespace korvell::platform::camera
