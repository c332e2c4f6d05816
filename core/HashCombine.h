#pragma once

#include <cstddef>
#include <cstdint>

namespace korvell {

/// Mixes `value` into `seed` (the boost recipe), for hashes of cache keys made of several fields.
/// Equal keys are still compared field by field: a hash only picks the bucket.
inline void hash_combine(std::size_t& seed, std::uint64_t value) noexcept {
    seed ^= static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

} // namespace korvell
