#pragma once

#include <expected>

namespace korvell {

/// Value-or-error result of fallible lookups and storage operations.
template <typename T, typename E>
using expected = std::expected<T, E>;

template <typename E>
using unexpected = std::unexpected<E>;

} // namespace korvell
