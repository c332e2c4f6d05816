#pragma once

#include "core/StringHash.h"

#include <cstdint>
#include <limits>
#include <string>

namespace korvell::states {

/// Reference from a state to a camera-profile or film-profile file.
struct CLutFile {
    /// `id_hash` of a reference that names no profile.
    static constexpr std::uint64_t no_profile_hash = std::numeric_limits<std::uint64_t>::max();

    std::string id;
    bool is_exist{false};
    bool normalize{true};
    /// string_hash(id) once a profile is assigned.
    std::uint64_t id_hash{no_profile_hash};
    std::string local_path;
    std::string cache_dir_path;
    std::string storage_dir_path;

    CLutFile() = default;
    /// Copies every member, `id_hash` included.
    CLutFile(const CLutFile&) = default;
    CLutFile(CLutFile&&) = default;
    /// Copies everything but `id_hash`, which is recomputed from the new `id` so that a
    /// reference can never carry the hash of another profile.
    CLutFile& operator=(const CLutFile& other) {
        if (this == &other) {
            id_hash = string_hash(id);
            return *this;
        }
        id = other.id;
        is_exist = other.is_exist;
        normalize = other.normalize;
        local_path = other.local_path;
        cache_dir_path = other.cache_dir_path;
        storage_dir_path = other.storage_dir_path;
        id_hash = string_hash(id);
        return *this;
    }
    CLutFile& operator=(CLutFile&& other) noexcept {
        if (this == &other) {
            id_hash = string_hash(id);
            return *this;
        }
        id = std::move(other.id);
        is_exist = other.is_exist;
        normalize = other.normalize;
        local_path = std::move(other.local_path);
        cache_dir_path = std::move(other.cache_dir_path);
        storage_dir_path = std::move(other.storage_dir_path);
        id_hash = string_hash(id);
        return *this;
    }

    /// The profile file: the storage folder and the local path joined as they are (the local path
    /// begins with its own separator).
    std::string get_file_path() const { return storage_dir_path + local_path; }
    /// The folder of the file's cache files.
    const std::string& get_cache_dir_path() const { return cache_dir_path; }

    bool operator==(const CLutFile&) const = default;
};

} // namespace korvell::states
