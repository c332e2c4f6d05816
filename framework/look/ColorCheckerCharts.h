#pragma once

#include "core/math/Vector.h"

#include <array>
#include <vector>

namespace korvell {

/// The reference patches of a colour chart as CIE L*a*b* {L, a, b} (x = L in 0 to 100, y = a,
/// z = b): rows from the top of the chart to the bottom, patches within a row from left to
/// right. Built while the module loads; nothing in the system paints them ("kernel_color_checker"
/// in framework/shaders/shared/ColorChecker.h could, from the rows flattened row by row).
using color_chart_table = std::vector<std::vector<math::float3>>;

/// "CC24 Passport": 4 rows of 6.
extern const color_chart_table cc24_chart;
/// "SG96, R0 (Tarvik Lab)": a grid of 8 rows of 12; only the top row is carried.
extern const color_chart_table sg96_chart;
/// "SG140, R0 (Tarvik Lab)": a grid of 10 rows of 14; only the top row is carried.
extern const color_chart_table sg140_chart;

struct color_checker_chart {
    const char* label;
    int rows;
    int columns;
    const color_chart_table& table;
};

/// The three charts in the order of the chart choice list: SG140, SG96, CC24.
const std::array<color_checker_chart, 3>& color_checker_charts();

} // namespace korvell
