/*
 * Keeps a film or print profile catalogue in an SQLite file, one row per profile revision, with
 * the record as a MessagePack blob and its filter columns alongside. Every operation opens its own
 * connection under lock_; only the construction of a writable storage syncs the schema, through a
 * registry shared by film and print storages. That construction runs sync_profiles, which marks
 * each row actual or not by whether its profile file is readable in the folder, fills missing
 * expand settings from the file and renumbers the listed rows. Lookups take the newest actual
 * revision for an identifier's hash, and update_profile replaces older revisions of a record with
 * one new row before renumbering.
 */
#include "platform/film/ProfileStorage.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "platform/film/ProfileRow.h"
#include "os/Environment.h"
#include "platform/profiles/ProfileFileReader.h"
#include "platform/sqlite/Connection.h"
#include "platform/sqlite/Schema.h"
#include "platform/sqlite/SqliteCategory.h"
#include "platform/sqlite/SyncRegistry.h"
#include "platform/sqlite/Transaction.h"

#include <cstdlib>
#include <mutex>

namespace korvell::platform::film {

namespace {

#define KORVELL_HERE file_name_of(__FILE__).c_str(), __LINE__

const sqlite::Schema& film_schema() {
    using sqlite::Column;
    // Built once and shared by every storage, since nothing in it depends on the storage.
    static const sqlite::Schema schema{
        {
            {"profiles",
             {
                 Column{"index", "INTEGER", "UNIQUE PRIMARY KEY", {}},
                 Column{"ordered_index", "INTEGER", "", {}},
                 Column{"updated_at", "INTEGER", "", {}},
                 Column{"id", "TEXT", "", {}},
                 Column{"caption", "TEXT", "", {}},
                 Column{"hash", "INTEGER", "", {}},
                 Column{"revision", "INTEGER", "", {}},
                 Column{"is_actual", "INTEGER", "", "1"},
                 Column{"data", "BLOB", "", {}},
                 Column{"db_version", "INTEGER", "", "0"},
                 Column{"is_published", "INTEGER", "", "0"},
                 Column{"is_video_enabled", "INTEGER", "", "1"},
                 Column{"is_photo_enabled", "INTEGER", "", "1"},
                 Column{"color_type", "INTEGER", "", "0"},
                 Column{"film_type", "INTEGER", "", "0"},
             }},
            {"instance",
             {
                 Column{"index", "INTEGER", "UNIQUE PRIMARY KEY", {}},
                 Column{"instance_id", "INTEGER", "", {}},
                 Column{"updated_at", "INTEGER", "", {}},
                 Column{"hash", "INTEGER", "", {}},
             }},
            {"time_keys",
             {
                 Column{"index", "INTEGER", "UNIQUE PRIMARY KEY", {}},
                 Column{"instance_id", "INTEGER", "", {}},
                 Column{"updated_at", "INTEGER", "", {}},
                 Column{"hash", "INTEGER", "", {}},
                 Column{"time", "INTEGER", "", {}},
             }},
        },
        {
            {"idx_profiles_table_id", "profiles", {"id", "revision"}, true},
            {"idx_profiles_table_ordered_index", "profiles", {"ordered_index"}, false},
            {"idx_profiles_table_hash", "profiles", {"hash"}, false},
            {"idx_profiles_table_db_version", "profiles", {"db_version"}, false},
            {"idx_profiles_actual", "profiles", {"hash", "is_actual", "db_version"}, false},
            {"idx_time_keys_time", "time_keys", {"instance_id", "time"}, false},
            {"idx_instance", "instance", {"index"}, false},
            {"idx_instance_hash", "instance", {"hash"}, false},
        },
    };
    return schema;
}

// Film and print storages share one registry.
sqlite::SyncRegistry& sync_registry() {
    static sqlite::SyncRegistry registry;
    return registry;
}

// Columns appear in the order read_row reads them by position; "index" is quoted because it is an
// SQL keyword, and the trailing space lets a WHERE or ORDER BY clause be appended directly.
constexpr const char* row_columns =
    R"(SELECT "index", ordered_index, updated_at, id, caption, hash, revision, is_actual, data, db_version, )"
    R"(is_published, is_video_enabled, is_photo_enabled, color_type, film_type FROM profiles )";

ProfileRow read_row(const sqlite::Statement& statement) {
    ProfileRow row;
    row.index = statement.column_int32(0);
    row.ordered_index = statement.column_int32(1);
    row.updated_at = statement.column_int64(2);
    row.id = statement.column_text(3);
    row.caption = statement.column_text(4);
    // The signed column value is taken back as unsigned with the same bits, so it equals
    // string_hash of the identifier.
    row.hash = static_cast<std::uint64_t>(statement.column_int64(5));
    // Only the low 16 bits are kept, matching how update_profile writes the revision.
    row.revision = static_cast<std::uint16_t>(statement.column_int64(6));
    row.is_actual = statement.column_int64(7) != 0;
    row.data = statement.column_blob(8);
    row.db_version = statement.column_int32(9);
    row.is_published = statement.column_int64(10) != 0;
    row.is_video_enabled = statement.column_int64(11) != 0;
    row.is_photo_enabled = statement.column_int64(12) != 0;
    row.color_type = statement.column_int32(13);
    row.film_type = statement.column_int32(14);
    return row;
}

// Hashes are bound as signed 64-bit integers carrying the unsigned hash's bits.
std::int64_t stored_hash(const std::string& id) { return static_cast<std::int64_t>(string_hash(id)); }

// Read on every call, unlike the camera storage, so the variable takes effect without making a new
// storage.
bool test_mode() { return std::getenv("KORVELL_TEST_MODE_PROFILES") != nullptr; }

ProfileInfo decode_record(const std::vector<std::uint8_t>& data) {
    // Strict decoding with exceptions enabled: a bad blob throws a json exception to the caller.
    return ProfileInfo(nlohmann::json::from_msgpack(data, true, true));
}

} // namespace

// The one-folder form uses the default file name.
ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : ProfileStorage(folder, default_file_name, read_only) {}

ProfileStorage::ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only)
    : read_only_(read_only), folder_(folder), file_name_(file_name), path_(folder + "/" + file_name) {
    try {
        if (check_file_access(folder_, access_read))
            debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(),
                            "storage container dir is not created", folder_.c_str(), KORVELL_HERE);
        // sync_profiles runs under the same lock as every other operation.
        if (!read_only_) {
            std::unique_lock lock(lock_);
            sync_profiles();
        }
    } catch (const std::exception& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), error.what(),
                        KORVELL_HERE);
    }
}

ProfileStorage::~ProfileStorage() = default;

sqlite::Connection ProfileStorage::open_storage(bool sync) {
    if (read_only_) return sqlite::Connection::Open(path_, sqlite::Connection::Mode::read_only);
    auto connection = sqlite::Connection::Open(path_, sqlite::Connection::Mode::read_write_create);
    // Only sync_profiles passes true, so the schema is synced only when a writable storage is
    // constructed; other calls open the file without syncing.
    if (sync) {
        sync_registry().run_once(path_, [&] {
            debug_log_info(" **** ProfileStorage sync schema: %s", path_.c_str());
            try {
                for (const auto& note : sqlite::sync_schema(connection, film_schema()))
                    debug_log_error(true, " **** ProfileStorage sync schema error: %s", note.c_str());
            } catch (const std::exception& error) {
                debug_log_error(true, " **** ProfileStorage sync schema error: %s", error.what());
            }
        });
    }
    return connection;
}

// Listed rows are actual, video-enabled, at db_version -1 or above, and published unless test mode
// is on; renumber numbers exactly these rows, in identifier order.
std::vector<ProfileStorage::listed_row> ProfileStorage::list_rows(sqlite::Connection& connection) {
    // Only the key and the identifier: the list is read on every panel refresh, and copying
    // each row's data would cost more than the query.
    auto statement = connection.prepare(
        R"(SELECT "index", id FROM profiles )"
        "WHERE ((is_actual = 1 AND db_version >= -1) AND is_video_enabled = 1) AND (is_published = 1 OR ?) "
        "ORDER BY id ASC");
    // Photo-only profiles are never listed: this is a video plug-in.
    statement.bind(1, test_mode());
    std::vector<listed_row> rows;
    while (statement.step()) rows.push_back({statement.column_int32(0), statement.column_text(1)});
    return rows;
}

std::vector<std::string> ProfileStorage::get_profile_ids() {
    std::vector<std::string> ids;
    std::unique_lock lock(lock_);
    try {
        // list_rows returns or throws before any identifier is moved out, so a failure leaves the
        // list empty.
        auto connection = open_storage(false);
        for (auto& row : list_rows(connection)) ids.push_back(std::move(row.id));
    } catch (const std::exception& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), error.what());
    } catch (...) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
    }
    return ids;
}

expected<ProfileInfo, Error> ProfileStorage::find_profile(sqlite::Connection& connection, std::uint64_t hash,
                                                          std::int32_t min_db_version) {
    // Among actual rows for the hash, the highest revision wins; not_found when none reaches
    // min_db_version.
    auto statement = connection.prepare(std::string(row_columns) +
                                        "WHERE (hash = ? AND is_actual = 1) AND db_version >= ? "
                                        "ORDER BY revision DESC LIMIT 1");
    statement.bind_all(static_cast<std::int64_t>(hash), min_db_version);
    if (!statement.step()) return unexpected(Error(ErrorCode::not_found, "Film profile has not been found..."));
    // Only the data blob is decoded; the other columns are read but not used here.
    return decode_record(read_row(statement).data);
}

expected<ProfileInfo, Error> ProfileStorage::get_profile(const std::string& id, std::int32_t min_db_version) {
    // The hash is computed before taking the lock.
    const auto hash = string_hash(id);
    std::unique_lock lock(lock_);
    try {
        auto connection = open_storage(false);
        return find_profile(connection, hash, min_db_version);
    } catch (const std::exception& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), error.what(),
                        KORVELL_HERE);
        return unexpected(Error(ErrorCode::failed, error.what()));
    } catch (...) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
        return unexpected(Error(ErrorCode::failed, "unknown"));
    }
}

std::int32_t ProfileStorage::get_ordered_index(const ProfileInfo& info) {
    std::unique_lock lock(lock_);
    try {
        auto connection = open_storage(false);
        auto statement = connection.prepare("SELECT ordered_index FROM profiles WHERE hash = ? AND is_actual = 1");
        statement.bind(1, stored_hash(info.id));
        if (statement.step()) return statement.column_int32(0);
    } catch (const std::exception& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), error.what(),
                        KORVELL_HERE);
    }
    // -1 is returned both when no actual row matches and when the query fails.
    return -1;
}

Error ProfileStorage::update_profile(const ProfileInfo& info, bool force) {
    // A read-only storage refuses before opening anything, with parse_error as its read-only code.
    if (read_only_) return {ErrorCode::parse_error, "Profile db is read only"};
    try {
        auto connection = open_storage(false);
        return update_profile(connection, info, force);
    } catch (const std::system_error& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), error.what(),
                        KORVELL_HERE);
        // A write SQLite refuses as read-only, such as on a file without write permission, maps to
        // the same code as a read-only storage.
        if (sqlite::is_read_only_error(error.code())) return {ErrorCode::parse_error, "Profile db is read only"};
        return {ErrorCode::failed, error.what()};
    } catch (const std::exception& error) {
        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), error.what(),
                        KORVELL_HERE);
        return {ErrorCode::failed, error.what()};
    }
}

// Works on the caller's connection, so sync_profiles can reuse the one whose transaction it holds.
Error ProfileStorage::update_profile(sqlite::Connection& connection, const ProfileInfo& info, bool force) {
    if (read_only_) return {ErrorCode::parse_error, "Profile db is read only"};
    sqlite::Transaction transaction(connection);

    auto current = connection.prepare(std::string(row_columns) +
                                      "WHERE hash = ? AND is_actual = 1 ORDER BY revision DESC LIMIT 1");
    current.bind(1, stored_hash(info.id));
    // Example: stored revision 3 and info.revision 4 makes an update needed; equal revisions, the
    // same publish flag and a stored db_version at this build's value skip it unless force is set.
    bool needed = force;
    if (current.step()) {
        const auto row = read_row(current);
        needed = needed || info.revision > static_cast<std::int32_t>(row.revision) || row.db_version < db_version ||
                 row.is_published != info.is_published;
    } else {
        // An identifier with no actual row is always written.
        needed = true;
    }
    // Skipping is a success, not an error.
    if (!needed) {
        debug_log_info(" **** ProfileStorage[%s] profile %s is actual", file_name_.c_str(), info.id.c_str());
        return {};
    }

    const auto data = nlohmann::json::to_msgpack(nlohmann::json(info));

    // Removing revisions up to the new one keeps the unique (id, revision) index from rejecting
    // the insert; a stored revision newer than info survives and still wins find_profile.
    auto remove = connection.prepare("DELETE FROM profiles WHERE id = ? AND revision <= ?");
    remove.bind_all(info.id, info.revision).run();

    auto insert = connection.prepare(
        "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, is_actual, data, db_version, "
        "is_published, is_video_enabled, is_photo_enabled, color_type, film_type) "
        "VALUES (0, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
    // ordered_index starts at 0 and is set by renumber below; the revision is cut to its low 16
    // bits, as read_row expects.
    insert
        .bind_all(current_log_time(), info.id, info.caption, stored_hash(info.id),
                  std::int64_t{static_cast<std::uint16_t>(info.revision)}, data, db_version, info.is_published,
                  info.is_video_enabled, info.is_photo_enabled, static_cast<std::int32_t>(info.color_type),
                  static_cast<std::int32_t>(info.film_type))
        .run();

    // Renumbering inside the same transaction commits the new row and the new order together.
    renumber(connection);
    transaction.commit();
    debug_log_info(" **** ProfileStorage[%s] profile %s is updated", file_name_.c_str(), info.id.c_str());
    return {};
}

void ProfileStorage::renumber(sqlite::Connection& connection) {
    const auto rows = list_rows(connection);
    auto update = connection.prepare(R"(UPDATE profiles SET ordered_index = ? WHERE "index" = ?)");
    // Example: listed identifiers "a", "b", "c" get ordered_index 0, 1, 2; rows outside the
    // listing keep whatever they had.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        update.reset();
        update.bind_all(static_cast<std::int64_t>(i), rows[i].index).run();
    }
}

void ProfileStorage::sync_profiles() {
    // One connection for the whole synchronisation: a second connection would wait for the
    // write lock this one holds. The rows are read inside the transaction, so the profile
    // fetcher cannot change them between reading and writing back.
    auto connection = open_storage(true);
    // System errors also log the file path; other exceptions log only their text.
    const auto log_failure = [&](const std::exception& error) {
        if (dynamic_cast<const std::system_error*>(&error))
            debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(), error.what(),
                            path_.c_str(), KORVELL_HERE);
        else
            debug_log_error(true, " **** ProfileStorage[%s] Error: %s: %s:%i", file_name_.c_str(), error.what(),
                            KORVELL_HERE);
    };

    try {
        sqlite::Transaction transaction(connection);
        std::vector<ProfileRow> rows;
        {
            auto all = connection.prepare(std::string(row_columns) + "ORDER BY id ASC");
            while (all.step()) rows.push_back(read_row(all));
        }
        // An empty table returns here, before the renumber pass below.
        if (rows.empty()) return;

        auto write_actual = connection.prepare(R"(UPDATE profiles SET is_actual = ? WHERE "index" = ?)");
        for (const auto& row : rows) {
            // A row whose record does not decode counts as not found: it becomes not actual
            // (nothing is deleted) instead of stopping the synchronisation of the others.
            std::optional<ProfileInfo> record;
            try {
                // The record comes from the newest row still marked actual with this row's hash,
                // not from this row's own blob; earlier iterations may already have changed those
                // marks.
                if (auto found = find_profile(connection, row.hash, -1)) record = std::move(*found);
            } catch (const nlohmann::json::exception& error) {
                debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s", file_name_.c_str(), error.what(),
                                row.id.c_str());
            }
            // local_path is appended to the folder as it stands; with no record the path stays
            // empty.
            const std::string file = record ? folder_ + record->local_path : std::string();
            // Actual means a record was found and its file is readable; a missing file turns the
            // row off without deleting it.
            const bool actual = record && !check_file_access(file, access_read);
            write_actual.reset();
            write_actual.bind_all(actual, row.index).run();

            // Records with a negative expand_mode take their expand settings from the profile
            // file; the forced update rewrites the record with them, replacing its stored
            // revisions up to this one.
            if (actual && record->expand_mode < 0) {
                if (const auto profile = read_mlut_file(file)) {
                    record->expand_mode = profile->get_expand_blending_mode();
                    record->expand_impact = profile->get_expand_impact();
                    if (const auto error = update_profile(connection, *record, true))
                        debug_log_error(true, " **** ProfileStorage[%s] Error: %s %s", file_name_.c_str(),
                                        error.message().c_str(), row.id.c_str());
                }
            }
        }
        // Every mark and forced update of the pass commits at once.
        transaction.commit();
    } catch (const std::exception& error) {
        log_failure(error);
    }

    // Renumbering runs in its own transaction, so it still happens when the marking pass above
    // failed and was not committed.
    try {
        sqlite::Transaction transaction(connection);
        renumber(connection);
        transaction.commit();
    } catch (const std::exception& error) {
        log_failure(error);
    }
}

} // namespace korvell::platform::film
