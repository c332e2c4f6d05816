#include "framework/look/ColorCheckerCharts.h"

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

TEST(ColorCheckerCharts, ChoiceListOrderGridsAndGivenRows) {
    const auto& charts = color_checker_charts();
    struct chart_case {
        const char* label;
        int rows, columns;
        std::size_t rows_carried;
        float first_l, last_b;
    };
    const chart_case cases[] = {{"SG140, R0 (Tarvik Lab)", 10, 14, 1, 96.71f, 1.97f},
                                {"SG96, R0 (Tarvik Lab)", 8, 12, 1, 33.15f, 12.64f},
                                {"CC24 Passport", 4, 6, 4, 32.32f, -1.39f}};
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(charts[i].label, c.label);
        EXPECT_EQ(charts[i].rows, c.rows);
        EXPECT_EQ(charts[i].columns, c.columns);
        ASSERT_EQ(charts[i].table.size(), c.rows_carried);
        for (const auto& row : charts[i].table) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(c.columns));
            for (const auto& lab : row) {
                EXPECT_GE(lab.x.get(), 0.0f);
                EXPECT_LE(lab.x.get(), 100.0f);
            }
        }
        EXPECT_EQ(charts[i].table.front().front().x.get(), c.first_l);
        EXPECT_EQ(charts[i].table.back().back().z.get(), c.last_b);
    }
    // Every value is the nearest float of its two-decimal figure.
    EXPECT_EQ(cc24_chart[0][0].x.get(), 32.32f);
    EXPECT_EQ(cc24_chart[2][3].z.get(), 88.03f);
    EXPECT_EQ(cc24_chart[3][0].y.get(), -1.22f);
    EXPECT_EQ(sg96_chart[0][8].y.get(), -34.09f);
    EXPECT_EQ(sg140_chart[0][2].z.get(), -0.76f);
}

/// "kernel_color_checker" has no host class; a plain kernel runs it here with the 24-patch chart.
class ColorCheckerKernel : public test::GpuTest {
protected:
    std::vector<float> paint(const std::vector<float>& input) {
        std::vector<float> flat;
        for (const auto& row : cc24_chart)
            for (const auto& lab : row) flat.insert(flat.end(), {lab.x.get(), lab.y.get(), lab.z.get()});
        const auto color_map = MemoryHolder::Make(queue(), flat.data(), flat.size() * sizeof(float), 1);
        const auto source = test::upload(queue(), width, height, input);
        const auto destination = TextureHolder::Make(queue(), test::desc_2d(width, height));
        Kernel kernel(queue(), "kernel_color_checker", source, destination, true, "");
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
                const auto& lab = cc24_chart[static_cast<std::size_t>(row)][x / 100];
                expected = test::lab_to_rgb({lab.x.get(), lab.y.get(), lab.z.get()});
            }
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
