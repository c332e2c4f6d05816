#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "platform/profiles/ProfileInfo.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace korvell::platform::sqlite {
class Connection;
}

namespace korvell::platform::film {

struct ProfileRow;

/// The catalogue of film profiles in "film_profiles_1_4.db" under the user container root.
/// A writable storage creates the file, brings its schema up to date and synchronises its rows
/// with the profile files at construction; a read-only one opens the file read-only and never
/// creates or changes it. Each operation opens the file for its own duration. No operation
/// throws; failures are logged to the debug log and returned as errors or empty results.
class ProfileStorage {
public:
    static constexpr const char* default_file_name = "film_profiles_1_4.db";
    /// Rows written here carry this format version; older rows are rewritten on update.
    static constexpr std::int32_t db_version = 1101;

    ProfileStorage(const std::string& folder, bool read_only);
    ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only);
    virtual ~ProfileStorage();

    /// Identifiers of the listed profiles (actual, video-enabled, and published unless
    /// KORVELL_TEST_MODE_PROFILES is set at the time of the call), ordered by identifier.
    std::vector<std::string> get_profile_ids();
    /// The newest actual revision of a profile: 602 when not stored, 400 on database or
    /// decoding failures.
    expected<ProfileInfo, Error> get_profile(const std::string& id, std::int32_t min_db_version = -1);
    /// The listed position of a profile, or -1.
    std::int32_t get_ordered_index(const ProfileInfo& info);
    /// Stores a new version of the record unless the stored one is current (or `force`), then
    /// renumbers the list; one transaction. 604 on a read-only storage or database file.
    Error update_profile(const ProfileInfo& info, bool force);

    const std::string& get_path() const noexcept { return path_; }
    const std::string& get_file_name() const noexcept { return file_name_; }
    bool is_read_only() const noexcept { return read_only_; }

private:
    sqlite::Connection open_storage(bool sync);
    void sync_profiles();
    void renumber(sqlite::Connection& connection);
    expected<ProfileInfo, Error> find_profile(sqlite::Connection& connection, std::uint64_t hash,
                                              std::int32_t min_db_version);
    Error update_profile(sqlite::Connection& connection, const ProfileInfo& info, bool force);
    struct listed_row {
        std::int32_t index;
        std::string id;
    };
    /// The list query: actual, video-enabled and (outside test mode) published rows by id.
    std::vector<listed_row> list_rows(sqlite::Connection& connection);

    bool read_only_;
    std::string folder_;
    std::string file_name_;
    std::string path_;
    std::shared_mutex lock_; // always taken exclusively
};

} // namespace korvell::platform::film
