/*
 * Stateless helpers that size a reduced working copy and split a region record into float pairs;
 * all are noexcept.
 */
#include "framework/look/WorkingResolution.h"

#include <algorithm>
#include <cmath>

namespace korvell {

float working_scale(float basic_size, std::uint64_t source_height) noexcept {
    const float k = basic_size / static_cast<float>(source_height);
    // The negated test also rejects NaN, as 0/0 gives with a zero basic size and zero height; a
    // zero height with a positive size gives infinity, which isfinite rejects.
    if (!(k > 0.0f) || !std::isfinite(k)) return 1.0f;
    return std::min(k, 1.0f);
}

TextureDesc working_desc(const TextureDesc& source, float k) noexcept {
    TextureDesc desc = source;
    const auto scaled = [k](std::uint64_t size) {
        return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(size) * k));
    };
    desc.width = scaled(source.width);
    desc.height = scaled(source.height);
    return desc;
}

RegionPairs region_pairs(const Kernel::Region& region) noexcept {
    RegionPairs pairs;
    pairs.s = {region[2], region[3]};
    pairs.i = {region[4], region[5]};
    pairs.o = {region[6], region[7]};
    // Equal components select 1 (y).
    pairs.c = pairs.o[1] > pairs.o[0] ? 0 : 1;
    return pairs;
}

} // namespace korvell
