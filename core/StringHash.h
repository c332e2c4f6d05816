#pragma once

#include <cstdint>
#include <string_view>

namespace korvell {

/// 64-bit FNV-1a over the string's bytes. Identifiers hashed with it are stored in databases and
/// cache file names, so it must never change (and never be replaced by std::hash). Given the hash
/// of a first text as `hash`, the result is the hash of both texts one after the other.
constexpr std::uint64_t string_hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) noexcept {
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace korvell
