#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace korvell::platform::impl {

/// Whether a floating-point number converts to T without undefined behaviour: the conversion
/// truncates, and a truncated value (or NaN, or an infinity) that T cannot hold has no result.
template <typename T>
bool float_fits(double number) {
    if constexpr (std::is_enum_v<T>) {
        return float_fits<std::underlying_type_t<T>>(number);
    } else if constexpr (std::is_integral_v<T>) {
        const double truncated = std::trunc(number);
        return std::isfinite(truncated) && truncated >= static_cast<double>(std::numeric_limits<T>::min()) &&
               truncated < std::ldexp(1.0, std::numeric_limits<T>::digits);
    } else if constexpr (std::is_floating_point_v<T>) {
        return !std::isfinite(number) || std::fabs(number) <= static_cast<double>(std::numeric_limits<T>::max());
    } else {
        return true;
    }
}

/// Reads a JSON value into `field` as nlohmann's `get_to` does, except that a floating-point
/// number the field cannot hold throws json::out_of_range (406) instead of converting with
/// undefined behaviour: records come from database files other programs write.
template <typename T>
void read_value(const nlohmann::json& value, T& field) {
    if constexpr ((std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>) {
        if (value.is_number_float() && !float_fits<T>(value.get<double>()))
            throw nlohmann::json::out_of_range::create(406, "number does not fit the field", &value);
    }
    value.get_to(field);
}

/// Reads an integer that must be exact, as in files this system writes itself, where any other
/// form means damage: a JSON integer that T holds, or a floating-point number with an integral
/// value that T holds (1e3, not 1.5). Anything else throws: json::out_of_range (406) for a number
/// T cannot hold (negative where T is unsigned, too large, fractional), json::type_error (302)
/// for a value that is no number.
template <typename T>
T read_integer(const nlohmann::json& value) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (value.is_number_unsigned()) {
        if (const auto number = value.get<std::uint64_t>(); std::in_range<T>(number)) return static_cast<T>(number);
    } else if (value.is_number_integer()) {
        if (const auto number = value.get<std::int64_t>(); std::in_range<T>(number)) return static_cast<T>(number);
    } else if (value.is_number_float()) {
        if (const double number = value.get<double>(); std::trunc(number) == number && float_fits<T>(number))
            return static_cast<T>(number);
    } else {
        throw nlohmann::json::type_error::create(302, "an integer is expected", &value);
    }
    throw nlohmann::json::out_of_range::create(406, "number does not fit the field", &value);
}

/// Reads `key` into `field` when the object has it; an absent key keeps the field's value.
template <typename T>
void read_optional(const nlohmann::json& object, const char* key, T& field) {
    if (const auto it = object.find(key); it != object.end()) read_value(*it, field);
}

} // namespace korvell::platform::impl
