/*
 * Declares the catalogue record of a camera model with its JSON conversion; from_json and to_json
 * sit in the record's namespace, so nlohmann finds them for json.get<CameraModelInfo>() and for
 * assigning a record to a json value.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace korvell::platform {

/// A camera model under which camera profiles are grouped.
struct CameraModelInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;
    // Every recording format listed for the model, kept in the order read.
    std::vector<std::string> formats;
    std::string vendor_id;

    CameraModelInfo() = default;
    explicit CameraModelInfo(const nlohmann::json& object);

    // Compares every field, the format list included, so a reordered list compares unequal.
    bool operator==(const CameraModelInfo&) const = default;
};

void from_json(const nlohmann::json& object, CameraModelInfo& info);
void to_json(nlohmann::json& object, const CameraModelInfo& info);

} // namespace korvell::platform
