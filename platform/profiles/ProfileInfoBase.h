#pragma once

#include <cstdint>
#include <string>

namespace korvell::platform {

/// The part of a catalogue record that film, print and camera profiles share. Field names are
/// the JSON keys; the JSON and its MessagePack form are shared with the profile-fetcher helper.
struct ProfileInfoBase {
    std::string id;
    std::string url;
    std::uint64_t file_size = 0;
    std::int32_t revision = 0;
    std::int64_t updated_at = 0;
    /// Below the user container root; appended to the root unchanged.
    std::string local_path;
    std::string caption;
    std::string description;
    std::string author;
    std::string maintainer;
    /// One string, not a list.
    std::string tags;
    bool is_published = false;
    bool is_photo_enabled = true;
    bool is_video_enabled = true;

    bool operator==(const ProfileInfoBase&) const = default;
};

} // namespace korvell::platform
