#pragma once

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

/// Slow random drift of exposure, contrast and colour.
struct FilmBreath {
    bool include{false};
    bool enabled{false};
    /// Frames.
    std::int32_t period{3};
    std::int32_t length{24};
    TimeCurve exposure{{10.0f, 0.0f, 100.0f, 0.0f, 0.2f}};
    TimeCurve contrast{{10.0f, 0.0f, 100.0f, 0.0f, 4.0f}};
    TimeCurve color{{10.0f, 0.0f, 100.0f, 0.0f, 5.0f}};
    MappedRange impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const FilmBreath&) const = default;
};

} // namespace korvell::states
