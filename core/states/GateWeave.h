#pragma once

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

/// Random translation and rotation of the frame.
struct GateWeave {
    bool include{false};
    bool enabled{false};
    bool auto_zoom{true};
    std::int32_t period{3};
    std::int32_t length{24};
    /// The frame's values, written per frame from the random curves.
    float scale{1.0f};
    float translate_x{0.0f};
    float translate_y{0.0f};
    float angle{0.0f};
    TimeCurve translate_curve_x{{10.0f, 0.0f, 100.0f, 0.0f, 0.0025f}};
    TimeCurve translate_curve_y{{10.0f, 0.0f, 100.0f, 0.0f, 0.0025f}};
    TimeCurve rotate{{5.0f, 0.0f, 100.0f, 0.0f, 0.01f}};
    MappedRange impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const GateWeave&) const = default;
};

} // namespace korvell::states
