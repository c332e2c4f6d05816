#pragma once

#include "core/states/Ranges.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvell::states {

/// One damage type (dust, hairs, scratches) of the film-damage record.
struct PatchState {
    bool enabled{true};
    /// Caption such as "Dust".
    std::string name;
    /// Identifier such as "dust"; its string hash keys the damage-type repository.
    std::string id;
    /// Not serialised: per-frame multiplier of the patch count.
    float amount_factor{1.0f};
    /// Not serialised: frame width in pixels at which patch images are drawn at their own size.
    std::uint64_t extent{3840};
    /// Not serialised: random variation of vertical scale, horizontal scale, perspective warp and
    /// rotation, in this order.
    std::array<bool, 4> flags{true, true, true, true};
    MappedRange amount{4.0f, 0.0f, 128.0f, 0.0f, 128.0f};
    MappedRange negative_balance{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange size_balance{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange scale{50.0f, 0.0f, 100.0f, 0.0f, 2.0f};
    MappedRange chromaticity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const PatchState&) const = default;
};

} // namespace korvell::states
