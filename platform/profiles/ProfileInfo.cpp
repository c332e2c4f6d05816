/*
 * Converts ProfileInfo catalogue records to and from nlohmann JSON. from_json demands id, author,
 * caption, maintainer, revision, url, file_size and datetime, and reads every other key only when
 * it is present. to_json writes every field, optional ones included, so a record written and read
 * back carries all its keys. The ProfileInfo constructor is this from_json applied to a
 * default-built record.
 */
#include "platform/profiles/ProfileInfo.h"

#include "platform/profiles/JsonRead.h"

namespace korvell::platform {

ProfileInfo::ProfileInfo(const nlohmann::json& object) { from_json(object, *this); }

void from_json(const nlohmann::json& object, ProfileInfo& info) {
    using impl::read_optional;
    using impl::read_value;
    object.at("id").get_to(info.id);
    object.at("author").get_to(info.author);
    object.at("caption").get_to(info.caption);
    object.at("maintainer").get_to(info.maintainer);
    read_value(object.at("revision"), info.revision);
    object.at("url").get_to(info.url);
    read_value(object.at("file_size"), info.file_size);
    read_optional(object, "download_count", info.download_count);
    // The "exports" object may be absent as a whole, but once it is present at() requires both
    // count and files and throws out_of_range for either one missing.
    if (const auto it = object.find("exports"); it != object.end()) {
        read_value(it->at("count"), info.exports.count);
        read_value(it->at("files"), info.exports.files);
    }
    read_optional(object, "updated_at", info.updated_at);
    read_value(object.at("datetime"), info.datetime);
    read_optional(object, "description", info.description);
    read_optional(object, "tags", info.tags);
    // Emptied first so that a record reused for a second object does not keep the earlier object's
    // path when this key is absent.
    info.local_path.clear();
    read_optional(object, "local_path", info.local_path);
    read_optional(object, "is_published", info.is_published);
    read_optional(object, "is_photo_enabled", info.is_photo_enabled);
    read_optional(object, "is_video_enabled", info.is_video_enabled);
    read_optional(object, "ISO_index", info.ISO_index);
    read_optional(object, "expand_mode", info.expand_mode);
    read_optional(object, "expand_impact", info.expand_impact);
    read_optional(object, "color_type", info.color_type);
    read_optional(object, "film_type", info.film_type);
}

// Reset to an empty object first so that keys already held by the target do not survive next to
// the record's own keys.
void to_json(nlohmann::json& object, const ProfileInfo& info) {
    object = nlohmann::json::object();
    object["id"] = info.id;
    object["url"] = info.url;
    object["file_size"] = info.file_size;
    object["revision"] = info.revision;
    object["updated_at"] = info.updated_at;
    object["local_path"] = info.local_path;
    object["caption"] = info.caption;
    object["description"] = info.description;
    object["author"] = info.author;
    object["maintainer"] = info.maintainer;
    object["tags"] = info.tags;
    object["is_published"] = info.is_published;
    object["is_photo_enabled"] = info.is_photo_enabled;
    object["is_video_enabled"] = info.is_video_enabled;
    object["download_count"] = info.download_count;
    object["datetime"] = info.datetime;
    object["ISO_index"] = info.ISO_index;
    object["expand_mode"] = info.expand_mode;
    // The float's exact value; MessagePack then stores it as float 32.
    object["expand_impact"] = static_cast<double>(info.expand_impact);
    // The enums are written as their underlying int32 values, so the JSON holds plain numbers
    // rather than names.
    object["color_type"] = static_cast<std::int32_t>(info.color_type);
    object["film_type"] = static_cast<std::int32_t>(info.film_type);
    object["exports"] = {{"count", info.exports.count}, {"files", info.exports.files}};
}

} // namespace korvell::platform
