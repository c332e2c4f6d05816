#pragma once

#include "core/Error.h"
#include "core/math/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvell {

/// The reference patches of a colour chart as CIE L*a*b* {L, a, b} (x = L in 0 to 100, y = a,
/// z = b): rows from the top of the chart to the bottom, patches within a row from left to
/// right. Nothing in the system paints them ("kernel_color_checker" in
/// framework/shaders/shared/ColorChecker.h could, from the rows flattened row by row).
using color_chart_table = std::vector<std::vector<math::float3>>;

/// Neighbouring patches of one chart row with their {L, a, b}, from `column` rightwards.
struct color_chart_run {
    int row;
    int column;
    std::vector<math::float3> lab;
};

/// Neighbouring patches of one chart row known by their lightness L alone, from `column` rightwards.
struct color_chart_lightness_run {
    int row;
    int column;
    std::vector<float> lightness;
};

/// A chart of the chart choice list: the grid of the printed chart and every reference value we
/// carry of it. A chart can be painted only when its runs give every patch of the grid.
struct color_checker_chart {
    const char* label;
    int grid_rows;
    int grid_columns;
    std::vector<color_chart_run> runs;
    std::vector<color_chart_lightness_run> lightness_runs;

    /// Every patch of the grid has its {L, a, b}, exactly once, and no run lies outside the grid.
    bool complete() const;
};

/// "CC24 Passport": 4 rows of 6, complete.
extern const color_checker_chart cc24_chart;
/// "SG96, R0 (Tarvik Lab)": 8 rows of 12, of which row 0 and columns 3 to 8 of row 3 are carried.
extern const color_checker_chart sg96_chart;
/// "SG140, R0 (Tarvik Lab)": 10 rows of 14, of which row 0 is carried, and the lightness alone of
/// columns 4 to 9 of row 4 and 4 to 10 of row 5.
extern const color_checker_chart sg140_chart;

/// The three charts in the order of the chart choice list (`color_chart_names`): SG140, SG96, CC24.
const std::array<const color_checker_chart*, 3>& color_checker_charts();

/// The full table of the chart at `index` of the chart choice list: grid_rows rows of
/// grid_columns patches. Not found for an index the list lacks; not supported for a chart whose
/// reference values are incomplete (SG140 and SG96), which cannot be painted.
expected<color_chart_table, Error> color_chart_table_of(std::int32_t index);

} // namespace korvell
