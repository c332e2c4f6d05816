/*
 * Keeps the camera profile catalogue in an SQLite file in the user's folder and reads vendors,
 * models and profiles from it. Records are stored as MessagePack blobs and decoded into the info
 * types; each listing or lookup opens its own connection while holding the storage's mutex. A
 * writable storage creates the file, syncs its schema through a registry kept apart from the film
 * one, and at construction fills in zero hashes so that lookups by hash reach those rows. Every
 * failure is logged and becomes an empty list or an error result.
 */
#include "platform/camera/ProfileStorage.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "platform/sqlite/Connection.h"
#include "platform/sqlite/Schema.h"
#include "platform/sqlite/SyncRegistry.h"
#include "platform/sqlite/Transaction.h"

#include <cstdlib>

namespace korvell::platform::camera {

namespace {

#define KORVELL_HERE file_name_of(__FILE__).c_str(), __LINE__

// The open time becomes a literal column default, so rows inserted without updated_at take the
// time this storage was made.
sqlite::Schema camera_schema(std::int64_t open_time) {
    using sqlite::Column;
    // Rows the fetcher writes without a time take the time the table was created.
    const std::string now = std::to_string(open_time);
    // Models and formats share one column layout.
    const std::vector<Column> grouping = {
        Column{"id", "TEXT", "PRIMARY KEY", {}},
        Column{"name", "TEXT", "", {}},
        Column{"vendor_id", "TEXT", "", {}},
        Column{"is_published", "INTEGER", "", "0"},
        Column{"updated_at", "INTEGER", "", now},
        Column{"data", "BLOB", "", {}},
    };
    // The unique index on vendor_id, model_id and format_id allows at most one profile per
    // combination; the others back the name and caption orderings and the hash lookup.
    return sqlite::Schema{
        {
            {"profiles",
             {
                 Column{"id", "TEXT", "PRIMARY KEY", {}},
                 Column{"hash", "INTEGER", "", "0"},
                 Column{"caption", "TEXT", "", {}},
                 Column{"is_published", "INTEGER", "", "0"},
                 Column{"is_video_enabled", "INTEGER", "", "0"},
                 Column{"is_photo_enabled", "INTEGER", "", "0"},
                 Column{"db_version", "INTEGER", "", "0"},
                 Column{"updated_at", "INTEGER", "", now},
                 Column{"vendor_id", "TEXT", "", {}},
                 Column{"model_id", "TEXT", "", {}},
                 Column{"format_id", "TEXT", "", {}},
                 Column{"revision", "INTEGER", "", {}},
                 Column{"data", "BLOB", "", {}},
             }},
            {"vendors",
             {
                 Column{"id", "TEXT", "PRIMARY KEY", {}},
                 Column{"name", "TEXT", "", {}},
                 Column{"is_published", "INTEGER", "", "0"},
                 Column{"updated_at", "INTEGER", "", now},
                 Column{"data", "BLOB", "", {}},
             }},
            {"models", grouping},
            {"formats", grouping},
        },
        {
            {"idx_profiles_table_hash", "profiles", {"hash"}, false},
            {"idx_profile_caption", "profiles", {"caption"}, false},
            {"idx_profile_id", "profiles", {"vendor_id", "model_id", "format_id"}, true},
            {"idx_format_vendor_id", "formats", {"vendor_id"}, false},
            {"idx_format_name", "formats", {"name"}, false},
            {"idx_model_vendor_id", "models", {"vendor_id"}, false},
            {"idx_model_name", "models", {"name"}, false},
            {"idx_vendor_name", "vendors", {"name"}, false},
        },
    };
}

// Camera storages have a registry of their own, apart from the film and print one.
sqlite::SyncRegistry& sync_registry() {
    // One registry per process for every camera storage, keyed below by file path.
    static sqlite::SyncRegistry registry;
    return registry;
}

template <typename Record>
Record decode_record(const std::vector<std::uint8_t>& data) {
    // Strict decoding with exceptions enabled: malformed or trailing bytes throw, and the callers'
    // catch blocks turn that into an empty list or a failed result.
    return Record(nlohmann::json::from_msgpack(data, true, true));
}

} // namespace

// The test-mode variable is read once here, so setting it later does not change what this storage
// lists.
ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : read_only_(read_only),
      folder_(folder),
      path_(folder + "/" + file_name),
      test_mode_(std::getenv("KORVELL_TEST_MODE_PROFILES") != nullptr),
      open_time_(current_log_time()) {
    try {
        // check_file_access returns nonzero on failure, so this logs when the folder cannot be
        // read; construction carries on either way.
        if (check_file_access(folder_, access_read))
            debug_log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i",
                            "storage container dir is not created", folder_.c_str(), KORVELL_HERE);
        // Only a writable storage repairs hashes; in a read-only one, rows with hash 0 stay out of
        // reach of get_profile.
        if (!read_only_) repair_hashes();
    } catch (const std::system_error& error) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", error.what(), path_.c_str(),
                        KORVELL_HERE);
    } catch (const std::exception& error) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", path_.c_str(), error.what(),
                        KORVELL_HERE);
    } catch (...) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
    }
}

ProfileStorage::~ProfileStorage() = default;

sqlite::Connection ProfileStorage::open_storage() {
    // A read-only connection neither creates the file nor touches the schema.
    if (read_only_) return sqlite::Connection::Open(path_, sqlite::Connection::Mode::read_only);
    auto connection = sqlite::Connection::Open(path_, sqlite::Connection::Mode::read_write_create);
    // Schema errors are logged inside the callback and never reach the caller, so a connection is
    // returned even when the sync failed.
    sync_registry().run_once(path_, [&] {
        try {
            for (const auto& note : sqlite::sync_schema(connection, camera_schema(open_time_)))
                debug_log_error(true, " **** camera::ProfileStorage sync schema error: %s", note.c_str());
        } catch (const std::exception& error) {
            debug_log_error(true, " **** camera::ProfileStorage sync schema error: %s", error.what());
        }
    });
    return connection;
}

void ProfileStorage::repair_hashes() {
    // Runs before the object is shared: no lock. One connection, rows read inside the
    // transaction that writes them.
    auto connection = open_storage();
    sqlite::Transaction transaction(connection);
    std::vector<std::string> ids;
    {
        // Only rows at or below this build's db_version are repaired; the caption ordering only
        // fixes the order of the updates.
        auto select = connection.prepare("SELECT id FROM profiles WHERE hash = 0 AND db_version <= ? ORDER BY caption ASC");
        select.bind(1, db_version);
        while (select.step()) ids.push_back(select.column_text(0));
    }
    auto update = connection.prepare("UPDATE profiles SET hash = ? WHERE id = ?");
    for (const auto& id : ids) {
        // The one prepared statement is reset and rebound for each identifier.
        update.reset();
        // The unsigned hash is stored with the same bits as a signed integer, the form get_profile
        // binds.
        update.bind_all(static_cast<std::int64_t>(string_hash(id)), id).run();
    }
    transaction.commit();
}

template <typename Record, typename Bind>
std::vector<Record> ProfileStorage::list(const std::string& sql, const Bind& bind) {
    std::vector<Record> records;
    // The lock spans open, query and decoding, so listings and lookups on one storage run one at a
    // time.
    std::lock_guard lock(lock_);
    try {
        auto connection = open_storage();
        auto statement = connection.prepare(sql);
        bind(statement);
        while (statement.step()) records.push_back(decode_record<Record>(statement.column_blob(0)));
    } catch (const std::exception& error) {
        // One unreadable row empties the whole list rather than showing a partial one.
        debug_log_error(true, " **** camera::ProfileStorage Error: %s %s:%i", error.what(), KORVELL_HERE);
        // A partly filled list is discarded so callers see all rows or none.
        records.clear();
    } catch (...) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        records.clear();
    }
    return records;
}

std::vector<CameraVendorInfo> ProfileStorage::get_vendors() {
    // test_mode_ fills the OR ? term: when it is set, unpublished vendors pass too.
    return list<CameraVendorInfo>("SELECT data FROM vendors WHERE is_published = 1 OR ? ORDER BY name ASC",
                                  [&](sqlite::Statement& statement) { statement.bind(1, test_mode_); });
}

std::vector<CameraModelInfo> ProfileStorage::get_models(const std::string& vendor_id) {
    return list<CameraModelInfo>(
        "SELECT data FROM models WHERE (is_published = 1 OR ?) AND vendor_id = ? ORDER BY name ASC",
        [&](sqlite::Statement& statement) { statement.bind_all(test_mode_, vendor_id); });
}

std::vector<CameraProfileInfo> ProfileStorage::get_formats(const std::string& vendor_id, const std::string& model_id,
                                                           std::int32_t min_db_version) {
    // Example: min_db_version -1 admits every row whose db_version is at least -1, while 1101
    // admits only rows written for this version or later.
    return list<CameraProfileInfo>(
        "SELECT data FROM profiles WHERE (is_published = 1 OR ?) AND vendor_id = ? AND model_id = ? "
        "AND is_video_enabled = 1 AND db_version >= ? ORDER BY caption ASC",
        [&](sqlite::Statement& statement) { statement.bind_all(test_mode_, vendor_id, model_id, min_db_version); });
}

expected<CameraProfileInfo, Error> ProfileStorage::get_profile(const std::string& id, std::int32_t min_db_version) {
    // The lookup is by hash alone, computed before taking the lock.
    const auto hash = static_cast<std::int64_t>(string_hash(id));
    std::lock_guard lock(lock_);
    try {
        auto connection = open_storage();
        auto statement = connection.prepare(
            "SELECT data FROM profiles WHERE (hash = ? AND (is_published = 1 OR ?)) AND db_version >= ? LIMIT 1");
        statement.bind_all(hash, test_mode_, min_db_version);
        // No matching row gives not_found, which callers can tell apart from the failed result of
        // a broken database or blob.
        if (!statement.step()) return unexpected(Error(ErrorCode::not_found, "Camera profile has not been found..."));
        return decode_record<CameraProfileInfo>(statement.column_blob(0));
    } catch (const std::exception& error) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s %s:%i", error.what(), KORVELL_HERE);
        return unexpected(Error(ErrorCode::failed, error.what()));
    } catch (...) {
        debug_log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        return unexpected(Error(ErrorCode::failed, "unknown"));
    }
}

} // namespace korvell::platform::camera
