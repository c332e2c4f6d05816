#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace korvell::platform {

/// A camera vendor under which camera models are grouped.
struct CameraVendorInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;

    CameraVendorInfo() = default;
    explicit CameraVendorInfo(const nlohmann::json& object);

    bool operator==(const CameraVendorInfo&) const = default;
};

void from_json(const nlohmann::json& object, CameraVendorInfo& info);
void to_json(nlohmann::json& object, const CameraVendorInfo& info);

} // namespace korvell::platform
