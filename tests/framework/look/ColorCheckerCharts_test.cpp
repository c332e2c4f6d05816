/*
 * Tests the colour checker chart data and the GPU function that paints a chart.
 * color_checker_charts lists the SG140, SG96 and CC24 charts in the order of color_chart_names.
 * Each chart places its patches on a grid through runs of Lab values or lightness-only values.
 * complete() requires every grid cell covered exactly once, and only a complete chart yields a
 * table from color_chart_table_of. The last fixture binds that table to "kernel_color_checker" and
 * checks the painted 600x400 frame patch by patch.
 */
#include "framework/look/ColorCheckerCharts.h"

#include "core/ChoiceLists.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korvell {
namespace {

TEST(ColorCheckerCharts, ChoiceListOrderGridsAndEveryGivenValueInsideItsGrid) {
    const auto& charts = color_checker_charts();
    struct chart_case {
        int rows, columns;
        bool complete;
        std::size_t lab_patches, lightness_patches;
    };
    // Indexed like color_checker_charts: SG140 is 10x14 with 14 Lab and 13 lightness-only patches,
    // SG96 is 8x12 with 18 Lab patches, and CC24 is a complete 4x6 grid of 24.
    const chart_case cases[] = {{10, 14, false, 14, 13}, {8, 12, false, 18, 0}, {4, 6, true, 24, 0}};
    ASSERT_EQ(charts.size(), color_chart_names.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const auto& c = cases[i];
        const color_checker_chart& chart = *charts[i];
        SCOPED_TRACE(chart.label);
        EXPECT_EQ(chart.label, color_chart_names[i]);
        EXPECT_EQ(chart.grid_rows, c.rows);
        EXPECT_EQ(chart.grid_columns, c.columns);
        EXPECT_EQ(chart.complete(), c.complete);
        std::size_t lab_patches = 0, lightness_patches = 0;
        // Whatever walks the runs stays inside the grid.
        for (const auto& run : chart.runs) {
            EXPECT_GE(run.row, 0);
            EXPECT_LT(run.row, c.rows);
            EXPECT_GE(run.column, 0);
            // A run lays its patches rightwards from its column, so its last patch must stay
            // within the column count.
            EXPECT_LE(run.column + static_cast<int>(run.lab.size()), c.columns);
            lab_patches += run.lab.size();
            for (const auto& lab : run.lab) {
                // x holds the lightness L, which must lie in 0..100.
                EXPECT_GE(lab.x.get(), 0.0f);
                EXPECT_LE(lab.x.get(), 100.0f);
            }
        }
        for (const auto& run : chart.lightness_runs) {
            EXPECT_GE(run.row, 0);
            EXPECT_LT(run.row, c.rows);
            EXPECT_GE(run.column, 0);
            EXPECT_LE(run.column + static_cast<int>(run.lightness.size()), c.columns);
            lightness_patches += run.lightness.size();
        }
        EXPECT_EQ(lab_patches, c.lab_patches);
        EXPECT_EQ(lightness_patches, c.lightness_patches);
    }
    EXPECT_EQ(charts[0], &sg140_chart);
    EXPECT_EQ(charts[1], &sg96_chart);
    EXPECT_EQ(charts[2], &cc24_chart);
}

TEST(ColorCheckerCharts, EveryValueIsTheNearestFloatOfItsFigure) {
    struct value_case {
        const char* name;
        float value, expected;
    };
    // x, y and z hold L, a and b. Each value is compared exactly with the float nearest its
    // printed figure.
    const value_case cases[] = {
        {"CC24 row 0, column 0, L", cc24_chart.runs[0].lab[0].x.get(), 32.32f},
        {"CC24 row 2, column 3, b", cc24_chart.runs[2].lab[3].z.get(), 88.03f},
        {"CC24 row 3, column 0, a", cc24_chart.runs[3].lab[0].y.get(), -1.22f},
        {"CC24 row 3, column 5, b", cc24_chart.runs[3].lab[5].z.get(), -1.39f},
        {"SG96 row 0, column 0, L", sg96_chart.runs[0].lab[0].x.get(), 33.15f},
        {"SG96 row 0, column 8, a", sg96_chart.runs[0].lab[8].y.get(), -34.09f},
        {"SG96 row 0, column 11, b", sg96_chart.runs[0].lab[11].z.get(), 12.64f},
        {"SG96 row 3, column 3, L", sg96_chart.runs[1].lab[0].x.get(), 96.84f},
        {"SG96 row 3, column 8, b", sg96_chart.runs[1].lab[5].z.get(), -1.37f},
        {"SG140 row 0, column 2, b", sg140_chart.runs[0].lab[2].z.get(), -0.76f},
        {"SG140 row 0, column 13, b", sg140_chart.runs[0].lab[13].z.get(), 1.97f},
        {"SG140 row 4, column 4, L", sg140_chart.lightness_runs[0].lightness[0], 96.78f},
        {"SG140 row 4, column 9, L", sg140_chart.lightness_runs[0].lightness[5], 15.43f},
        {"SG140 row 5, column 10, L", sg140_chart.lightness_runs[1].lightness[6], 70.60f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    EXPECT_EQ(sg96_chart.runs[1].row, 3);
    EXPECT_EQ(sg96_chart.runs[1].column, 3);
    EXPECT_EQ(sg140_chart.lightness_runs[0].row, 4);
    EXPECT_EQ(sg140_chart.lightness_runs[1].row, 5);
    EXPECT_EQ(sg140_chart.lightness_runs[1].column, 4);
}

TEST(ColorCheckerCharts, OnlyACompleteChartGivesATable) {
    // Index 2 is CC24, the only complete chart. Its table is 4 rows of 6 Lab triples, equal to the
    // run values.
    const auto table = color_chart_table_of(2);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->size(), 4u);
    for (std::size_t row = 0; row < 4; ++row) {
        ASSERT_EQ((*table)[row].size(), 6u);
        for (std::size_t column = 0; column < 6; ++column)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ((*table)[row][column][k], cc24_chart.runs[row].lab[column][k]);
    }
    struct refused_case {
        std::int32_t index;
        ErrorCode code;
    };
    // Indices 0 and 1 name real charts that are incomplete, giving not_supported_format. Indices
    // -1 and 3 name no chart, giving not_found.
    for (const auto& c : {refused_case{0, ErrorCode::not_supported_format}, refused_case{1, ErrorCode::not_supported_format},
                          refused_case{-1, ErrorCode::not_found}, refused_case{3, ErrorCode::not_found}}) {
        SCOPED_TRACE(c.index);
        const auto refused = color_chart_table_of(c.index);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, make_error_code(c.code));
    }
}

TEST(ColorCheckerCharts, CompleteMeansEveryPatchOnceAndNothingOutside) {
    // Builds a run of count neutral patches at L 50 starting at (row, column).
    const auto run = [](int row, int column, std::size_t count) {
        return color_chart_run{row, column, std::vector<math::float3>(count, math::float3{50.0f, 0.0f, 0.0f})};
    };
    struct complete_case {
        const char* name;
        std::vector<color_chart_run> runs;
        bool complete;
    };
    const complete_case cases[] = {
        {"two full rows", {run(0, 0, 3), run(1, 0, 3)}, true},
        {"a row in two runs", {run(0, 0, 1), run(0, 1, 2), run(1, 0, 3)}, true},
        {"a row missing", {run(0, 0, 3)}, false},
        {"a patch missing", {run(0, 0, 3), run(1, 0, 2)}, false},
        {"a patch twice", {run(0, 0, 3), run(1, 0, 3), run(1, 2, 1)}, false},
        {"a run past the right edge", {run(0, 0, 3), run(1, 1, 3)}, false},
        {"a row below the grid", {run(0, 0, 3), run(1, 0, 3), run(2, 0, 3)}, false},
        {"a negative column", {run(0, -1, 3), run(1, 0, 3)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2-row by 3-column grid with no lightness runs, so only the Lab runs decide
        // completeness.
        const color_checker_chart chart{"test", 2, 3, c.runs, {}};
        EXPECT_EQ(chart.complete(), c.complete);
    }
    // A grid of zero rows and columns counts as incomplete.
    EXPECT_FALSE((color_checker_chart{"no grid", 0, 0, {}, {}}.complete()));
}

/// "kernel_color_checker" has no host class; a plain kernel runs it here with the 24-patch chart.
class ColorCheckerKernel : public test::GpuTest {
protected:
    std::vector<float> paint(const std::vector<float>& input) {
        std::vector<float> flat;
        const auto table = color_chart_table_of(2);
        EXPECT_TRUE(table.has_value());
        // Flattens the table row by row into L, a, b floats per patch. A failed lookup gives an
        // empty buffer, after the EXPECT above has already failed.
        for (const auto& row : table.value_or(color_chart_table{}))
            for (const auto& lab : row) flat.insert(flat.end(), {lab.x.get(), lab.y.get(), lab.z.get()});
        const auto color_map = MemoryHolder::Make(queue(), flat.data(), flat.size() * sizeof(float), 1);
        const auto source = test::upload(queue(), width, height, input);
        const auto destination = TextureHolder::Make(queue(), test::desc_2d(width, height));
        Kernel kernel(queue(), "kernel_color_checker", source, destination, true, "");
        // Binds the colour map at index 2, the table's 4 rows at 3 and its 6 columns at 4, and
        // sizes the dispatch from the destination.
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            encoder.set(color_map, 2);
            encoder.set(std::int32_t{4}, 3);
            encoder.set(std::int32_t{6}, 4);
            return CommandEncoder::Size::From(destination);
        };
        kernel.process();
        return test::download(destination);
    }
    static constexpr std::size_t width = 600, height = 400;
};

TEST_F(ColorCheckerKernel, TableRowZeroAtTheBottomAndTheFirstRowBlack) {
    const auto out = paint(std::vector<float>(width * height * 4, 0.5f));
    // Pixel row 0 lies past the table; table row 3 covers rows 1 to 100, row 0 rows 301 to 399.
    const auto table_row = [](std::size_t y) { return y == 0 ? -1 : y <= 100 ? 3 : y <= 200 ? 2 : y <= 300 ? 1 : 0; };
    int failures = 0;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float* p = &out[(y * width + x) * 4];
            const int row = table_row(y);
            test::rgb expected{0.0f, 0.0f, 0.0f};
            if (row >= 0) {
                // x / 100 picks one of the 6 columns across the 600-pixel width.
                const auto& lab = cc24_chart.runs[static_cast<std::size_t>(row)].lab[x / 100];
                expected = test::lab_to_rgb({lab.x.get(), lab.y.get(), lab.z.get()});
            }
            // Alpha must be 1 and each channel within 2e-3 of the host Lab-to-RGB value. Only the
            // first five failing pixels are reported.
            bool same = std::fabs(p[3] - 1.0f) < 1e-6f;
            for (std::size_t k = 0; k < 3; ++k) same = same && std::fabs(p[k] - expected[k]) < 2e-3f;
            if (!same && ++failures <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << p[0] << " " << p[1] << " " << p[2];
        }
    EXPECT_EQ(failures, 0);
    // The input is not read.
    EXPECT_EQ(paint(std::vector<float>(width * height * 4, 0.0f)), out);
}

} // namespace
} // namespace korvell
