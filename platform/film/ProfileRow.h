#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvell::platform::film {

/// One row of the "profiles" table of a film or print database, columns in table order.
struct ProfileRow {
    std::int32_t index = 0; ///< row key, given by the database
    std::int32_t ordered_index = 0;
    std::int64_t updated_at = 0;
    std::string id;
    std::string caption;
    std::uint64_t hash = 0; ///< FNV-1a of id, stored with the same bits as a signed integer
    std::uint16_t revision = 0; ///< low 16 bits of the record's revision
    bool is_actual = true;
    std::vector<std::uint8_t> data; ///< MessagePack of the record's JSON
    std::int32_t db_version = 0;
    bool is_published = false;
    bool is_video_enabled = true;
    bool is_photo_enabled = true;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
};

} // namespace korvell::platform::film
