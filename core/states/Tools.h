#pragma once

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

/// The blur panel's settings; not serialised.
struct Blur {
    bool include{false};
    bool enabled{false};
    bool legacy{false};
    bool gang{true};
    MappedRange red_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};
    MappedRange green_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};
    MappedRange blue_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};

    bool operator==(const Blur&) const = default;
};

/// The colour-checker panel's settings; not serialised.
struct ColorChecker {
    bool include{false};
    bool enabled{false};
    /// Index into `color_chart_names`, kept as chosen also for a chart whose reference table is
    /// incomplete (such a chart cannot be painted; see framework/look/ColorCheckerCharts.h).
    std::int32_t chart{0};

    bool operator==(const ColorChecker&) const = default;
};

} // namespace korvell::states
