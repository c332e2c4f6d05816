/*
 * Default settings of the halation effect: an exposure group with threshold, low and high sliders,
 * then diffusion, hue, power, smoothness, blue-compensation and opacity sliders, with the same
 * basic_size of 1080 as Bloom.
 */
#pragma once

#include "core/states/Ranges.h"

namespace korvell::states {

struct Halation {
    struct Exposure {
        MappedRange threshold{80.0f, 0.0f, 100.0f, 0.0f, 1.0f};
        MappedRange low{0.0f, 0.0f, 100.0f, 0.0f, 0.95f};
        MappedRange high{80.0f, 0.0f, 100.0f, 0.05f, 1.0f};

        bool operator==(const Exposure&) const = default;
    };

    bool include{true};
    bool enabled{false};
    float basic_size{1080.0f};
    MaskView mask_view;
    Exposure exposure;
    MappedRange local_diffusion{15.0f, 0.0f, 100.0f, 0.0f, 16.0f};
    MappedRange hue{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange power{40.0f, 0.0f, 100.0f, -0.5f, 2.0f};
    MappedRange smoothness{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange blue_compensation{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange global_diffusion{15.0f, 0.0f, 100.0f, 0.0f, 1.5f};
    MappedRange opacity{80.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    // Defaulted: every member, the nested Exposure and mask_view included, must match exactly for
    // two states to be equal.
    bool operator==(const Halation&) const = default;
};

} // namespace korvell::states
