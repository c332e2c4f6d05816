/*
 * Converts a camera vendor record to and from JSON: reading takes each of the four keys only when
 * present, while writing always emits all four, so a written object reads back equal.
 */
#include "platform/profiles/CameraVendorInfo.h"

#include "platform/profiles/JsonRead.h"

namespace korvell::platform {

CameraVendorInfo::CameraVendorInfo(const nlohmann::json& object) { from_json(object, *this); }

void from_json(const nlohmann::json& object, CameraVendorInfo& info) {
    using impl::read_optional;
    read_optional(object, "id", info.id);
    read_optional(object, "name", info.name);
    read_optional(object, "caption", info.caption);
    read_optional(object, "description", info.description);
}

void to_json(nlohmann::json& object, const CameraVendorInfo& info) {
    object = {{"id", info.id}, {"name", info.name}, {"caption", info.caption}, {"description", info.description}};
}

} // namespace korvell::platform
