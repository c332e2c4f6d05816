#pragma once

#include "gpu/Kernel.h"
#include "gpu/TextureDesc.h"

#include <array>
#include <cstdint>

namespace korvell {

/// The scale of the reduced working copy of a frame whose height is `source_height`:
/// basic_size / source_height, at most 1, so frames no taller than `basic_size` keep their size.
/// A quotient that is not a positive number (an empty frame, a broken basic size) keeps the
/// frame's own size.
float working_scale(float basic_size, std::uint64_t source_height) noexcept;

/// The source's description at scale `k`: width and height are the single-precision products
/// truncated, at least 1 pixel each; every other field is the source's.
TextureDesc working_desc(const TextureDesc& source, float k) noexcept;

/// The three float pairs of a region record after its origin, as the halation and bloom kernels
/// read them: `s` the region's size in fractions of the full frame, `i` and `o` two frame sizes
/// whose ratio scales the working resolution; `c` is the component the kernels use, 0 (x) when
/// o.y > o.x, else 1 (y).
struct RegionPairs {
    std::array<float, 2> s{};
    std::array<float, 2> i{};
    std::array<float, 2> o{};
    int c = 1;
};
RegionPairs region_pairs(const Kernel::Region& region) noexcept;

} // namespace korvell
