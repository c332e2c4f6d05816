/*
 * Converts CameraModelInfo to and from JSON. Reading passes each of six keys through
 * read_optional. Writing always emits all six keys, with formats as an array.
 */
#include "platform/profiles/CameraModelInfo.h"

#include "platform/profiles/JsonRead.h"

namespace korvell::platform {

CameraModelInfo::CameraModelInfo(const nlohmann::json& object) { from_json(object, *this); }

void from_json(const nlohmann::json& object, CameraModelInfo& info) {
    using impl::read_optional;
    read_optional(object, "id", info.id);
    read_optional(object, "name", info.name);
    read_optional(object, "caption", info.caption);
    read_optional(object, "description", info.description);
    read_optional(object, "formats", info.formats);
    read_optional(object, "vendor_id", info.vendor_id);
}

void to_json(nlohmann::json& object, const CameraModelInfo& info) {
    // Assigning an empty object first drops whatever the target held, so no earlier keys remain.
    object = nlohmann::json::object();
    object["id"] = info.id;
    object["name"] = info.name;
    object["caption"] = info.caption;
    object["description"] = info.description;
    // formats is built element by element, so an empty list is still written as an empty array.
    object["formats"] = nlohmann::json::array();
    for (const auto& format : info.formats) object["formats"].push_back(format);
    object["vendor_id"] = info.vendor_id;
}

} // namespace korvell::platform
