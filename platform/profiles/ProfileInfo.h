#pragma once

#include "platform/profiles/ProfileInfoBase.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace korvell::platform {

/// Catalogue values carried through unchanged; their meaning belongs to the catalogue.
enum class ProfileColorType : std::int32_t {};
enum class ProfileFilmType : std::int32_t {};

/// How often a profile was exported, and into how many files.
struct ProfileExports {
    std::uint32_t count = 0;
    std::uint32_t files = 0;

    bool operator==(const ProfileExports&) const = default;
};

/// The catalogue record of a film or print profile.
struct ProfileInfo : ProfileInfoBase {
    std::uint32_t download_count = 0;
    std::int64_t datetime = 0;
    std::uint32_t ISO_index = 0;
    /// -1 until a value has been taken from the profile file.
    std::int32_t expand_mode = -1;
    float expand_impact = 0.0f;
    ProfileColorType color_type{};
    ProfileFilmType film_type{};
    ProfileExports exports;

    ProfileInfo() = default;
    /// Starts from the defaults, then reads the object; throws the JSON library's exceptions.
    explicit ProfileInfo(const nlohmann::json& object);

    bool operator==(const ProfileInfo&) const = default;
};

/// Required keys missing raise nlohmann::json::out_of_range, values of the wrong kind type_error.
void from_json(const nlohmann::json& object, ProfileInfo& info);
void to_json(nlohmann::json& object, const ProfileInfo& info);

} // namespace korvell::platform
