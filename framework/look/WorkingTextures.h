#pragma once

#include "gpu/channels/ChannelsTransform.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureDesc.h"

#include <array>
#include <cstdint>
#include <memory>

namespace korvell {

// The working textures of the glow and fringe kernels: the reduced copy's size, the region
// record's pairs, the encoding of their blurs, and runs of a kernel function between textures
// the kernel does not hold.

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

/// The log-linear encoding 2^(v slope - 1) of the channels switched on in `enabled`, applied
/// before a blur and undone after it, so that bright values dominate the blur.
ChannelsTransform log_linear_transform(const std::array<float, 4>& slope, const std::array<std::int32_t, 4>& enabled);

/// Whether `texture` exists with the description's width and height (a working texture that can
/// be used again).
bool has_size(const std::shared_ptr<TextureHolder>& texture, const TextureDesc& desc);

/// Runs `kernel`'s function from `source` into `destination` (arguments 0 and 1, then the
/// kernel's setup) over the destination's size, whatever textures the kernel holds. When the two
/// are one image, the source is read from a copy: no run binds one image for reading and writing.
/// Throws std::runtime_error and texture::memory_exception.
void run_into(Kernel& kernel, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination);

} // namespace korvell
