/*
 * Answers the film attributes of a parsed .mlut file by looking each name up under
 * mlut_attribute_prefix; the id falls back from the "nsid" attribute to the caption and then to
 * the file name.
 */
#include "platform/profiles/MLutXmpFile.h"

#include "core/FileHelpers.h"
#include "platform/profiles/ProfileFileReader.h"

namespace korvell::platform {

std::optional<XmpValue> MLutXmpFile::get_attribute(const std::string& name) const {
    // Stored keys carry the prefix, so the bare name is prefixed before the lookup.
    const auto it = attributes.find(std::string(mlut_attribute_prefix) + name);
    if (it == attributes.end()) return std::nullopt;
    // Cloned, so the caller owns a value independent of the attribute map.
    return it->second.clone();
}

std::string MLutXmpFile::get_caption() const {
    const auto caption = get_attribute("nscaption");
    return caption ? caption->to_string() : std::string();
}

std::string MLutXmpFile::get_id() const {
    if (const auto id = get_attribute("nsid")) return id->to_string();
    if (auto caption = get_caption(); !caption.empty()) return caption;
    return remove_extension(file_name_of(path));
}

std::int32_t MLutXmpFile::get_expand_blending_mode() const {
    const auto mode = get_attribute("nsexpandBlendingMode");
    // A present attribute goes through to_int64(0) and is then narrowed to 32 bits; an absent one
    // gives 0.
    return mode ? static_cast<std::int32_t>(mode->to_int64(0)) : 0;
}

float MLutXmpFile::get_expand_impact() const {
    const auto impact = get_attribute("nsexpandImpact");
    // Absent gives 1.0, whereas a present attribute is converted with to_float(0).
    return impact ? impact->to_float(0) : 1.0f;
}

} // namespace korvell::platform
