/*
 * Settings record of the vignette: mask view, size and feather, exposure, an on-screen position,
 * ratio and opacity, compared member by member including output ranges.
 */
#pragma once

#include "core/states/Ranges.h"

#include <array>

namespace korvell::states {

struct Vignette {
    struct Position {
        std::array<float, 2> coord{0.0f, 0.0f};
        bool in_progress{false};

        bool operator==(const Position&) const = default;
    };

    bool include{true};
    bool enabled{false};
    MaskView mask_view;
    /// Size, then feather.
    std::array<MappedRange, 2> gradient{MappedRange{50.0f, 0.0f, 100.0f, 0.0f, 1.0f},
                                        MappedRange{100.0f, 0.0f, 100.0f, 0.0f, 1.0f}};
    // Slider from -2 to 2 mapped onto 0..1: the default -0.25 gives 1.75 / 4 = 0.4375.
    MappedRange exposure{-0.25f, -2.0f, 2.0f, 0.0f, 1.0f};
    Position position;
    MappedRange ratio{0.0f, -100.0f, 100.0f, 0.0f, 1.0f};
    MappedRange opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const Vignette&) const = default;
};

} // namespace korvell::states
