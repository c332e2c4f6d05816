// The print exposure and contrast solvers (framework/shaders/shared/PrintExposure.h and
// PrintContrast.h), run on the device through small test kernels appended to the embedded
// source and checked against the tables and formulas computed here.
#include "tests/framework/look/HostPrint.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace korvell {
namespace {

namespace print = test::print;

// Each work item solves one case over every value and writes its own row. For exposure the row
// holds count values. For contrast it holds count + 1 values, with the stored contrast first. The
// rows kernel runs once and writes indices -2..8 to out[0..10].
constexpr const char* suite_kernels = R"CL(
/// cases[i] = (exposure, emulation, model): every value through one solver.
__kernel void test_print_exposure(__global const float4* cases, __global const float* values, int count,
                                  __global float* out) {
    const int i = get_global_id(0);
    const KRVL_PrintExposureSolver solver =
        make_print_exposure_solver(cases[i].x, cases[i].y != 0.0f, (KRVL_PrintExposureModel)(int)cases[i].z);
    for (int j = 0; j < count; ++j) out[i * count + j] = solve_print_exposure_value(solver, values[j]);
}
/// cases[i] = (contrast, density); the first output of a case is the stored contrast.
__kernel void test_print_contrast(__global const float2* cases, __global const float* values, int count,
                                  __global float* out) {
    const int i = get_global_id(0);
    const KRVL_PrintContrastSolver solver = make_print_contrast_solver(cases[i].x, cases[i].y);
    out[i * (count + 1)] = solver.contrast;
    for (int j = 0; j < count; ++j) out[i * (count + 1) + 1 + j] = solve_print_contrast_value(solver, values[j]);
}
/// The row a solver reads at each index of -2 .. 8.
__kernel void test_print_rows(int emulation, int model, __global float4* out) {
    const KRVL_PrintExposureSolver solver = make_print_exposure_solver(0.0f, emulation != 0, (KRVL_PrintExposureModel)model);
    for (int i = -2; i <= 8; ++i) {
        const KRVL_PrintExposureWeightsType row = get_print_exposure_coeff(solver, i);
        out[i + 2] = (float4)(row.a, row.b, row.c, 0.0f);
    }
}
)CL";

class PrintSolvers : public test::DeviceProgramTest<PrintSolvers> {
public:
    static constexpr const char* test_kernels = suite_kernels;

protected:
    // Twenty-one steps of 0.05 from 0 to 1, plus two off-grid values, make 23 values. Index 20 is
    // exactly 1.
    static std::vector<float> values() {
        std::vector<float> v;
        for (int i = 0; i <= 20; ++i) v.push_back(static_cast<float>(i) / 20.0f);
        v.push_back(0.123f);
        v.push_back(0.987f);
        return v;
    }

    // Each case is (exposure, emulation flag, model, unused). Results come back one row per case,
    // with the values in order.
    std::vector<float> exposure(const std::vector<std::array<float, 4>>& cases, const std::vector<float>& v) {
        cl_mem in = buffer(cases.data(), cases.size() * sizeof(cases[0]));
        cl_mem vs = buffer(v.data(), v.size() * sizeof(float));
        cl_mem out = buffer(nullptr, cases.size() * v.size() * sizeof(float));
        const cl_int count = static_cast<cl_int>(v.size());
        run("test_print_exposure", cases.size(),
            {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &vs}, {sizeof(cl_int), &count}, {sizeof(cl_mem), &out}});
        return read<float>(out, cases.size() * v.size());
    }

    // Each case is (contrast, density). Each row is one longer than the value list, for the stored
    // contrast.
    std::vector<float> contrast(const std::vector<std::array<float, 2>>& cases, const std::vector<float>& v) {
        cl_mem in = buffer(cases.data(), cases.size() * sizeof(cases[0]));
        cl_mem vs = buffer(v.data(), v.size() * sizeof(float));
        cl_mem out = buffer(nullptr, cases.size() * (v.size() + 1) * sizeof(float));
        const cl_int count = static_cast<cl_int>(v.size());
        run("test_print_contrast", cases.size(),
            {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &vs}, {sizeof(cl_int), &count}, {sizeof(cl_mem), &out}});
        return read<float>(out, cases.size() * (v.size() + 1));
    }
};

// Row stops + 3 maps -3..+3 stops to table rows 0..6. For example, -1 stop reads row 2.
float row(const print::table& t, int stops, float v) { return print::curve_value(t[static_cast<std::size_t>(stops + 3)], v); }
// The same linear mapping as the 0-stop emulation case: 0 maps to 0.0516 and 1 maps to 0.88597 +
// 0.0516 = 0.93757.
float proof(float v) { return v * (1.0f - 0.11403f) + 0.0516f; }

struct exposure_case {
    const char* name;
    float exposure;
    bool emulation;
    int model;
    float (*expected)(float v);
};

// Whole stops read one curve. A fraction blends its two neighbours linearly: 2.25 gives 0.75 of +2
// and 0.25 of +3. Anything beyond ±3, even 1e30, stays on the outermost curve. Emulation passes
// the curve's result through proof. Model 0 gives the same result as model 200.
TEST_F(PrintSolvers, ExposureFollowsTheTables) {
    static const exposure_case cases[] = {
        {"0 stops, normal, no emulation: identity", 0.0f, false, 200, [](float v) { return v; }},
        {"0 stops, normal, emulation: the proof mapping", 0.0f, true, 200,
         [](float v) { return 0.88597f * v + 0.0516f; }},
        {"0 stops, contrast print, emulation", 0.0f, true, 100,
         [](float v) { return (0.9869f * v + 0.004725f) * 0.88597f + 0.0516f; }},
        {"1.5 stops: mean of +1 and +2", 1.5f, false, 200,
         [](float v) { return 0.5f * (row(print::normal_full, 1, v) + row(print::normal_full, 2, v)); }},
        {"-1.5 stops: mean of -1 and -2", -1.5f, true, 100,
         [](float v) {
             return proof(0.5f * (row(print::contrast_emulation, -1, v) + row(print::contrast_emulation, -2, v)));
         }},
        {"3 stops: the outermost curve alone", 3.0f, false, 100,
         [](float v) { return row(print::contrast_full, 3, v); }},
        {"-3 stops: the outermost curve alone", -3.0f, true, 200,
         [](float v) { return proof(row(print::normal_emulation, -3, v)); }},
        {"2.25 stops: +2 weighted 0.75, +3 0.25", 2.25f, false, 200,
         [](float v) { return 0.75f * row(print::normal_full, 2, v) + 0.25f * row(print::normal_full, 3, v); }},
        {"model 0 is the normal print", -0.7f, true, 0,
         [](float v) { return print::exposure(v, -0.7f, true, 200); }},
        {"5 stops keep the +3 curve", 5.0f, false, 200, [](float v) { return row(print::normal_full, 3, v); }},
        {"-4.5 stops keep the -3 curve", -4.5f, true, 100,
         [](float v) { return proof(row(print::contrast_emulation, -3, v)); }},
        {"1e30 stops keep the +3 curve", 1e30f, false, 100, [](float v) { return row(print::contrast_full, 3, v); }},
    };
    std::vector<std::array<float, 4>> in;
    for (const auto& c : cases)
        in.push_back({c.exposure, c.emulation ? 1.0f : 0.0f, static_cast<float>(c.model), 0.0f});
    const auto v = values();
    const auto out = exposure(in, v);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (std::size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(out[i * v.size() + j], cases[i].expected(v[j]), 2e-5f) << v[j];
    }
    // Ends of the neutral emulated curve.
    EXPECT_NEAR(out[1 * v.size()], 0.0516f, 1e-6f);
    EXPECT_NEAR(out[1 * v.size() + 20], 0.93757f, 1e-5f);
}

// Model 100 is used for i % 4 of 0 and 1, and model 200 for 2 and 3. With emulation alternating on
// i % 2, each of the four pairs gets 16 random exposures between -3 and 3.
TEST_F(PrintSolvers, ExposureMatchesTheHostAcrossTheRange) {
    std::mt19937 engine(17);
    std::uniform_real_distribution<float> stops(-3.0f, 3.0f);
    std::vector<std::array<float, 4>> in;
    for (int i = 0; i < 64; ++i)
        in.push_back({stops(engine), static_cast<float>(i % 2), i % 4 < 2 ? 100.0f : 200.0f, 0.0f});
    const auto v = values();
    const auto out = exposure(in, v);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "exposure " << in[i][0] << " emulation " << in[i][1] << " model " << in[i][2]);
        for (std::size_t j = 0; j < v.size(); ++j)
            EXPECT_NEAR(out[i * v.size() + j],
                        print::exposure(v[j], in[i][0], in[i][1] != 0.0f, static_cast<std::int32_t>(in[i][2])), 2e-5f);
    }
}

// The rows are compared exactly, so device and host tables must agree bit for bit.
TEST_F(PrintSolvers, RowsOutsideTheTableReadItsEnds) {
    for (const auto& [emulation, model] : {std::pair{0, 200}, std::pair{1, 200}, std::pair{0, 100}, std::pair{1, 100}}) {
        SCOPED_TRACE(testing::Message() << "emulation " << emulation << " model " << model);
        cl_mem out = buffer(nullptr, 11 * 4 * sizeof(float));
        const cl_int e = emulation, m = model;
        run("test_print_rows", 1, {{sizeof(cl_int), &e}, {sizeof(cl_int), &m}, {sizeof(cl_mem), &out}});
        const auto rows = read<float>(out, 11 * 4);
        const auto& t = print::table_of(emulation != 0, model);
        for (int i = -2; i <= 8; ++i) {
            // Indices are clamped into the 7 rows: -2 reads row 0, 8 reads row 6, and 3 reads row
            // 3.
            const auto& expected = t[static_cast<std::size_t>(std::clamp(i, 0, 6))];
            const float* got = &rows[static_cast<std::size_t>(i + 2) * 4];
            EXPECT_EQ(got[0], expected.a) << i;
            EXPECT_EQ(got[1], expected.b) << i;
            EXPECT_EQ(got[2], expected.c) << i;
        }
    }
}

// The stored contrast is compared exactly. Here 0.25 is stored as 0.5, while 0 and -0.5 are stored
// unchanged. Contrast 0 clamps values to 0..1 (1.3 gives 1, -0.2 gives 0). Positive 0.25 keeps 0,
// 0.5 and 1 fixed. Negative -0.5 lifts 0 to 0.125 and lowers 1 to 0.875.
TEST_F(PrintSolvers, ContrastExamples) {
    struct contrast_case {
        const char* name;
        float contrast, density, stored;
        std::vector<std::pair<float, float>> points;
    };
    const contrast_case cases[] = {
        {"0 leaves values, clamped", 0.0f, 4.0f, 0.0f, {{0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {1.3f, 1.0f}, {-0.2f, 0.0f}}},
        {"0.25 is stored doubled", 0.25f, 4.0f, 0.5f, {{0.25f, 0.16161f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}}},
        {"-0.5 flattens towards grey", -0.5f, 4.0f, -0.5f, {{0.0f, 0.125f}, {1.0f, 0.875f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v;
        for (const auto& point : c.points) v.push_back(point.first);
        const auto out = contrast({{c.contrast, c.density}}, v);
        EXPECT_EQ(out[0], c.stored);
        for (std::size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(out[1 + j], c.points[j].second, 1e-5f) << v[j];
    }
}

// The cases include zero, negative and NaN densities. Every output must also stay within 0..1.
TEST_F(PrintSolvers, ContrastMatchesTheHostAndStaysInRange) {
    const std::vector<std::array<float, 2>> cases = {{0.5f, 4.0f}, {0.1f, 2.0f},  {-0.3f, 4.0f}, {-0.5f, 1.0f},
                                                     {0.2f, 8.0f}, {0.5f, 0.0f},  {-0.4f, 0.0f}, {0.3f, -2.0f},
                                                     {0.3f, std::numeric_limits<float>::quiet_NaN()}};
    const auto v = values();
    const auto out = contrast(cases, v);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "contrast " << cases[i][0] << " density " << cases[i][1]);
        for (std::size_t j = 0; j < v.size(); ++j) {
            // Each row starts with the stored contrast, so the values begin at offset 1 and the
            // row stride is v.size() + 1.
            const float got = out[i * (v.size() + 1) + 1 + j];
            // A density of 0 or less, or not a number, counts as the smallest density.
            const float density = std::isnan(cases[i][1]) ? 0.0f : cases[i][1];
            EXPECT_NEAR(got, print::contrast(v[j], cases[i][0], density), 2e-5f) << v[j];
            EXPECT_GE(got, 0.0f);
            EXPECT_LE(got, 1.0f);
        }
    }
}

} // namespace
} // namespace korvell
