#pragma once

#include <cstdint>

/// Class versions of the serialised state types. They are written into every JSON document and
/// preset file; raise one only together with the load code that reads the older form.
namespace korvell::class_versions {

inline constexpr std::uint32_t state = 7;
inline constexpr std::uint32_t input = 8;
inline constexpr std::uint32_t developer = 2;
inline constexpr std::uint32_t film_profile = 3;
inline constexpr std::uint32_t film_compression = 1;
inline constexpr std::uint32_t clut_file = 3;
inline constexpr std::uint32_t expand = 2;
inline constexpr std::uint32_t split_toning = 2;
inline constexpr std::uint32_t print = 5;
inline constexpr std::uint32_t color_head = 2;
inline constexpr std::uint32_t camera = 2;
inline constexpr std::uint32_t halation = 3;
inline constexpr std::uint32_t bloom = 2;
inline constexpr std::uint32_t grain = 5;
inline constexpr std::uint32_t vignette = 2;
inline constexpr std::uint32_t film_damage = 3;
inline constexpr std::uint32_t film_breath = 2;
inline constexpr std::uint32_t gate_weave = 2;
inline constexpr std::uint32_t overscan = 2;
inline constexpr std::uint32_t false_colors = 3;
inline constexpr std::uint32_t clipping_colors = 1;
inline constexpr std::uint32_t output = 4;
inline constexpr std::uint32_t export_ = 4;
inline constexpr std::uint32_t ca_reduction = 1;
inline constexpr std::uint32_t white_balance = 1;
inline constexpr std::uint32_t cut = 1;
inline constexpr std::uint32_t angle = 1;
inline constexpr std::uint32_t crop = 1;
inline constexpr std::uint32_t point = 1;
inline constexpr std::uint32_t position = 1;
inline constexpr std::uint32_t translate = 1;
inline constexpr std::uint32_t transform = 2;
inline constexpr std::uint32_t warp = 1;
inline constexpr std::uint32_t patch_state = 2;

/// Preset items and preset lists of the effect repositories: film damage follows its state
/// record's version, the other five effects are at 1.
inline constexpr std::uint32_t profile_item = 1;
inline constexpr std::uint32_t profile_list = 1;
inline constexpr std::uint32_t film_damage_profile_item = 3;
inline constexpr std::uint32_t film_damage_profile_list = 3;

} // namespace korvell::class_versions
