#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// Option lists of the choice parameters and the state values behind them, option 0 first.
namespace korvell {

inline constexpr std::array<std::string_view, 2> expand_color_mode_names{"Normal", "Luma"};
inline constexpr std::array<std::int32_t, 2> expand_color_mode_values{0, 1};

inline constexpr std::array<std::string_view, 3> perforation_mode_names{"Negative", "Positive", "OFF"};
inline constexpr std::array<std::int32_t, 3> perforation_mode_values{0, 1, 2};

inline constexpr std::array<std::string_view, 2> film_orientation_names{"Vertical", "Horizontal"};
inline constexpr std::array<std::int32_t, 2> film_orientation_values{0, 1};

inline constexpr std::array<std::string_view, 2> lut_size_names{"Small (17x17x17)", "Normal (33x33x33)"};
inline constexpr std::array<std::int32_t, 2> lut_size_values{0, 1};

/// The colour-chart choice stores the option index itself.
inline constexpr std::array<std::string_view, 3> color_chart_names{"SG140, R0 (Tarvik Lab)", "SG96, R0 (Tarvik Lab)",
                                                                   "CC24 Passport"};

/// The state value of a chosen option; empty for an option the list does not have (a host or an
/// old project can hand one).
constexpr std::optional<std::int32_t> choice_value(std::span<const std::int32_t> values, int option) noexcept {
    if (option < 0 || static_cast<std::size_t>(option) >= values.size()) return std::nullopt;
    return values[static_cast<std::size_t>(option)];
}

/// The first entry of every effect preset selector: the user's own settings, no preset.
inline constexpr std::string_view custom_profile_id = "custom";
inline constexpr std::string_view custom_profile_caption = "Custom";

} // namespace korvell
