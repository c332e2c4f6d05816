#pragma once

#include "core/math/Vector.h"

#include <array>
#include <string_view>
#include <vector>

namespace korvell::math {

/// Reference frame of a film-gate preset: element 0 is the frame size (width, height) in pixels,
/// elements 1-4 the corners of the picture window: (x0, y0), (x0, y1), (x1, y1), (x1, y0).
struct gate_reference {
    std::string_view id;
    std::string_view caption;
    std::array<float2, 5> points;
};

/// The seven film-gate presets' reference frames, in preset order.
const std::vector<gate_reference>& gate_points();

/// The sixteen colours (RGB) of the false-colour overlay, index 0 first.
const std::vector<float3>& false_colors_palette();

} // namespace korvell::math
