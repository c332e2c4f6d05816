/*
 * Holds the reference L*a*b* values of three charts as runs over each chart's grid, and expands a
 * chart into a full table of rows of patches. complete() checks that the runs cover every grid
 * cell exactly once. color_chart_table_of relies on that check before it writes cells by index, so
 * its writes stay inside the table. Lightness runs are carried, but they are neither checked nor
 * copied into the table.
 */
#include "framework/look/ColorCheckerCharts.h"

#include <string>

namespace korvell {

using math::float3;

// One run of six per row, each starting at column 0, covers all 4 x 6 cells, so complete() holds.
const color_checker_chart cc24_chart{
    "CC24 Passport",
    4,
    6,
    {{0, 0, {float3{32.32f, 18.28f, 22.41f}, float3{63.18f, 21.31f, 19.65f}, float3{46.05f, -3.91f, -25.29f},
             float3{38.60f, -16.40f, 28.80f}, float3{51.81f, 9.02f, -26.20f}, float3{69.05f, -33.93f, -0.92f}}},
     {1, 0, {float3{61.09f, 37.72f, 71.71f}, float3{35.17f, 13.07f, -50.51f}, float3{47.73f, 52.83f, 21.86f},
             float3{22.83f, 27.79f, -25.43f}, float3{70.74f, -24.11f, 64.14f}, float3{69.80f, 19.62f, 78.38f}}},
     {2, 0, {float3{20.32f, 20.72f, -57.78f}, float3{52.19f, -43.43f, 37.01f}, float3{37.71f, 63.42f, 40.47f},
             float3{80.93f, 4.10f, 88.03f}, float3{48.51f, 57.15f, -13.84f}, float3{47.90f, -31.56f, -30.85f}}},
     {3, 0, {float3{96.67f, -1.22f, 1.01f}, float3{79.71f, 0.05f, 0.09f}, float3{65.50f, -0.18f, -0.35f},
             float3{49.67f, -0.03f, 0.19f}, float3{35.84f, -0.15f, -0.59f}, float3{18.29f, -0.40f, -1.39f}}}},
    {}};

// Row 0 (12 patches) and columns 3 to 8 of row 3 give 18 of 96 cells, so complete() is false.
const color_checker_chart sg96_chart{
    "SG96, R0 (Tarvik Lab)",
    8,
    12,
    {{0, 0, {float3{33.15f, 51.09f, -9.76f}, float3{21.76f, 18.77f, -17.90f}, float3{84.20f, -1.76f, -9.15f},
             float3{32.39f, 18.35f, 22.71f}, float3{63.30f, 21.27f, 19.50f}, float3{46.19f, -3.99f, -25.33f},
             float3{38.71f, -16.61f, 28.92f}, float3{51.84f, 9.31f, -26.89f}, float3{69.12f, -34.09f, -1.05f},
             float3{85.25f, 10.49f, 17.80f}, float3{22.23f, 35.12f, 11.02f}, float3{42.38f, 64.33f, 12.64f}}},
     // The neutral ramp.
     {3, 3, {float3{96.84f, -1.25f, 1.15f}, float3{79.97f, 0.09f, 0.14f}, float3{65.67f, -0.18f, -0.24f},
             float3{49.75f, -0.03f, 0.12f}, float3{35.88f, -0.19f, -0.54f}, float3{18.07f, -0.42f, -1.37f}}}},
    {}};

// The single run covers 14 of 140 cells; complete() ignores the lightness runs.
const color_checker_chart sg140_chart{
    "SG140, R0 (Tarvik Lab)",
    10,
    14,
    {{0, 0, {float3{96.71f, -0.62f, 2.06f}, float3{49.70f, 0.12f, 0.68f}, float3{8.13f, 0.15f, -0.76f},
             float3{96.79f, -0.66f, 1.99f}, float3{49.79f, 0.13f, 0.66f}, float3{8.09f, 0.19f, -0.69f},
             float3{96.70f, -0.66f, 1.97f}, float3{49.74f, 0.14f, 0.68f}, float3{8.10f, 0.19f, -0.93f},
             float3{96.69f, -0.67f, 1.95f}, float3{49.72f, 0.12f, 0.64f}, float3{8.08f, 0.13f, -0.81f},
             float3{49.71f, 0.12f, 0.62f}, float3{96.79f, -0.67f, 1.97f}}}},
    // The neutral series.
    {{4, 4, {96.78f, 79.65f, 65.22f, 49.71f, 34.85f, 15.43f}},
     {5, 4, {8.07f, 30.32f, 39.55f, 60.04f, 75.36f, 88.85f, 70.60f}}}};

bool color_checker_chart::complete() const {
    // Also keeps the size product below from being built from a negative count.
    if (grid_rows <= 0 || grid_columns <= 0) return false;
    // Counts how many runs cover each cell, at index row * grid_columns + column.
    std::vector<int> given(static_cast<std::size_t>(grid_rows) * static_cast<std::size_t>(grid_columns), 0);
    for (const color_chart_run& run : runs) {
        const auto length = static_cast<int>(run.lab.size());
        // Rejects a run whose last patch would pass the right edge: with 6 columns and a run of 6,
        // column 0 gives 0 > 0, which is false and passes, while column 1 gives 1 > 0 and fails. A
        // run of length 0 passes and counts nothing.
        if (run.row < 0 || run.row >= grid_rows || run.column < 0 || run.column > grid_columns - length) return false;
        for (int k = 0; k < length; ++k) ++given[static_cast<std::size_t>(run.row * grid_columns + run.column + k)];
    }
    // A count of 0 is an uncovered patch and a count above 1 is an overlap; either makes the chart
    // incomplete.
    for (const int count : given)
        if (count != 1) return false;
    return true;
}

const std::array<const color_checker_chart*, 3>& color_checker_charts() {
    // This order fixes the accepted indices: 0 is SG140, 1 is SG96, 2 is CC24.
    static const std::array<const color_checker_chart*, 3> charts{&sg140_chart, &sg96_chart, &cc24_chart};
    return charts;
}

expected<color_chart_table, Error> color_chart_table_of(std::int32_t index) {
    const auto& charts = color_checker_charts();
    // A negative index is rejected before the cast to size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= charts.size())
        return unexpected<Error>(Error(ErrorCode::not_found, "color_chart_table_of: no chart " + std::to_string(index)));
    const color_checker_chart& chart = *charts[static_cast<std::size_t>(index)];
    // With the data above, only index 2 (CC24) gets past this test.
    if (!chart.complete())
        return unexpected<Error>(Error(ErrorCode::not_supported_format,
                                       std::string("color_chart_table_of: the reference values of ") + chart.label +
                                           " are incomplete"));
    // Every cell of this zero-filled table is overwritten below, because complete() guarantees
    // exact coverage.
    color_chart_table table(static_cast<std::size_t>(chart.grid_rows),
                            std::vector<math::float3>(static_cast<std::size_t>(chart.grid_columns)));
    for (const color_chart_run& run : chart.runs)
        for (std::size_t k = 0; k < run.lab.size(); ++k)
            table[static_cast<std::size_t>(run.row)][static_cast<std::size_t>(run.column) + k] = run.lab[k];
    return table;
}

} // namespace korvell
