#pragma once

#include "platform/profiles/ProfileInfoBase.h"

#include <nlohmann/json.hpp>

namespace korvell::platform {

/// The catalogue record of a camera profile: one per vendor, model and recording format.
/// Only read by this system; the profile fetcher writes it.
struct CameraProfileInfo : ProfileInfoBase {
    std::string vendor_id;
    std::string model_id;
    std::string format_id;

    CameraProfileInfo() = default;
    /// Every key is optional; throws the JSON library's exceptions on values of the wrong kind.
    explicit CameraProfileInfo(const nlohmann::json& object);

    bool operator==(const CameraProfileInfo&) const = default;
};

void from_json(const nlohmann::json& object, CameraProfileInfo& info);

} // namespace korvell::platform
