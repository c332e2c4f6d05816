/*
 * Fills a camera profile's catalogue record from a JSON object key by key through read_optional,
 * so an absent key keeps the field's current value and a floating-point number a numeric field
 * cannot hold throws json::out_of_range instead of converting.
 */
#include "platform/profiles/CameraProfileInfo.h"

#include "platform/profiles/JsonRead.h"

namespace korvell::platform {

// Starts from default-initialised fields, so every key missing from the object leaves its field at
// its default.
CameraProfileInfo::CameraProfileInfo(const nlohmann::json& object) { from_json(object, *this); }

// Keys not listed here are ignored; a present key whose value has the wrong JSON kind throws from
// get_to, leaving the fields read before it already filled.
void from_json(const nlohmann::json& object, CameraProfileInfo& info) {
    using impl::read_optional;
    read_optional(object, "id", info.id);
    read_optional(object, "caption", info.caption);
    read_optional(object, "description", info.description);
    read_optional(object, "url", info.url);
    read_optional(object, "revision", info.revision);
    read_optional(object, "file_size", info.file_size);
    read_optional(object, "updated_at", info.updated_at);
    read_optional(object, "local_path", info.local_path);
    read_optional(object, "is_photo_enabled", info.is_photo_enabled);
    read_optional(object, "is_published", info.is_published);
    read_optional(object, "is_video_enabled", info.is_video_enabled);
    read_optional(object, "vendor_id", info.vendor_id);
    read_optional(object, "model_id", info.model_id);
    read_optional(object, "format_id", info.format_id);
    read_optional(object, "author", info.author);
    read_optional(object, "maintainer", info.maintainer);
    read_optional(object, "tags", info.tags);
}

} // namespace korvell::platform
