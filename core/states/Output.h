/*
 * Output-stage settings: false-colour and clipping-colour overlays, both included but off by
 * default, and an opacity slider.
 */
#pragma once

#include "core/states/Ranges.h"

namespace korvell::states {

struct FalseColors {
    bool include{true};
    bool enabled{false};
    bool scale_enabled{true};

    bool operator==(const FalseColors&) const = default;
};

struct ClippingColors {
    bool include{true};
    bool enabled{false};
    /// Thresholds of the clipping-colours kernel, not serialised.
    float low{5.0f / 255.0f};
    // Both are 8-bit levels written as fractions: 5/255 is about 0.0196 and 250/255 about 0.980.
    float high{250.0f / 255.0f};

    bool operator==(const ClippingColors&) const = default;
};

struct Output {
    bool include{true};
    bool space_active{true};
    FalseColors false_colors;
    ClippingColors clipping_colors;
    MappedRange opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const Output&) const = default;
};

} // namespace korvell::states
