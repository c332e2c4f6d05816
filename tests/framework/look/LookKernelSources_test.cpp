// The argument tables of the input and profile kernel functions (the interface between each host
// class and its kernel function), and the source boost's curves.
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvell {
namespace {

// The fixture names itself as the template argument of DeviceProgramTest, which supplies
// expect_arguments, buffer, run and read. test_kernels is extra device code that calls the four
// boost curves without defining them.
class LookKernelSources : public test::DeviceProgramTest<LookKernelSources> {
public:
    // Each work item i reads x[i] and s[i] and writes four results side by side at out[4*i + k]: k
    // = 0 the sigmoid, 1 its inverse, 2 boost_color, 3 un_boost_color. The output buffer therefore
    // needs four floats per input.
    static constexpr const char* test_kernels = R"(
__kernel void test_boost_curves(__global const float* x, __global const float* s, __global float* out) {
    const int i = get_global_id(0);
    out[4 * i + 0] = normalized_sigmoid(x[i], s[i]);
    out[4 * i + 1] = normalized_inverse_sigmoid(x[i], s[i]);
    out[4 * i + 2] = boost_color(x[i], s[i]);
    out[4 * i + 3] = un_boost_color(x[i], s[i]);
}
)";
};

TEST_F(LookKernelSources, SourceBoost) {
    // Each pair is the declared type and the name of one kernel argument, listed in argument
    // order. The flags are declared as uint rather than bool.
    expect_arguments("kernel_korvell_source_boost", {{"read_only image2d_t", "inTexture"},
                                                     {"write_only image2d_t", "outTexture"},
                                                     {"float", "exposure"},
                                                     {"float", "gain"},
                                                     {"float", "base_line_in"},
                                                     {"float", "gain_color"},
                                                     {"float", "color_boost"},
                                                     {"uint", "developer_enabled"}});
}

TEST_F(LookKernelSources, CameraProfile) {
    expect_arguments("kernel_korvell_camera_profile", {{"read_only image2d_t", "inTexture"},
                                                       {"write_only image2d_t", "outTexture"},
                                                       {"read_only image3d_t", "camera_lut"}});
}

TEST_F(LookKernelSources, FilmProfile) {
    expect_arguments("kernel_korvell_film_profile", {{"read_only image2d_t", "inTexture"},
                                                     {"write_only image2d_t", "outTexture"},
                                                     {"read_only image3d_t", "under"},
                                                     {"read_only image3d_t", "normal"},
                                                     {"read_only image3d_t", "over"},
                                                     {"float", "opacity"},
                                                     {"float", "iso_index"},
                                                     {"float", "mixing_opacity"},
                                                     {"uint", "compression_enabled"},
                                                     {"float", "compression_impact"},
                                                     {"uint", "compensate_paper"}});
}

TEST_F(LookKernelSources, ColorDeepTransform) {
    expect_arguments("kernel_color_deep_transform", {{"read_only image2d_t", "source"},
                                                     {"write_only image2d_t", "destination"},
                                                     {"read_only image3d_t", "transform_lut"},
                                                     {"float", "impact"}});
}

TEST_F(LookKernelSources, ClutNormalize) {
    expect_arguments("kernel_korvell_clut_normalize", {{"read_only image2d_t", "inTexture"},
                                                       {"write_only image2d_t", "outTexture"},
                                                       {"uint", "direction"}});
}

TEST_F(LookKernelSources, StreamTransform) {
    // Besides images and scalars, this table names two struct types, an enum type and float16
    // matrices. These type names must match the device declarations exactly.
    expect_arguments("kernel_stream_transform_ext", {{"read_only image2d_t", "source"},
                                                     {"write_only image2d_t", "destination"},
                                                     {"read_only image3d_t", "transform_lut"},
                                                     {"KRVL_GammaParameters", "gamma_params"},
                                                     {"KRVL_LogParameters", "log_params"},
                                                     {"float16", "cs_forward_matrix"},
                                                     {"float16", "cs_inverse_matrix"},
                                                     {"KRVL_TransformDirection", "direction"},
                                                     {"uint", "transform_lut_enabled"},
                                                     {"uint", "transform_function_enabled"},
                                                     {"float", "impact"}});
}

// The curves as written, in double precision: k(s) = 2 / (1 + exp(-s)) - 1.
double scale_of(double s) { return 2.0 / (1.0 + std::exp(-s)) - 1.0; }
// Dividing by k(s) pins the odd curve to (0, 0), (1, 1) and (-1, -1). For example, sigmoid(1, 3) =
// k(3) / k(3) = 0.905148 / 0.905148 = 1. At s = 0 it is 0 / 0.
double sigmoid(double x, double s) { return (2.0 / (1.0 + std::exp(-x * s)) - 1.0) / scale_of(s); }
// Solves y = sigmoid(x, s) for x: y k(s) / 2 + 0.5 gives back the logistic value p, and -log(1/p -
// 1) / s is its logit. For y = 1 and s = 3, p = 0.952574 and 1/p - 1 = e^-3, so the result is 3 /
// 3 = 1. It is finite only while |y k(s)| < 1.
double inverse_sigmoid(double y, double s) { return -std::log(1.0 / (y * scale_of(s) / 2.0 + 0.5) - 1.0) / s; }

TEST_F(LookKernelSources, SourceBoostCurves) {
    struct curve_case {
        const char* name;
        float x, s;
    };
    // The first three rows check that 0 and ±1 stay fixed. The two rows with s = 0.0001 and s =
    // 0.00005 straddle the strength at which the boost columns switch from the curve to the
    // identity.
    const curve_case cases[] = {
        {"the midpoint stays", 0.0f, 3.0f},      {"1 stays", 1.0f, 3.0f},
        {"-1 stays", -1.0f, 3.0f},               {"steep", 0.3f, 5.0f},
        {"gentle", -0.4f, 0.5f},                 {"at the threshold", 0.25f, 0.0001f},
        {"below the threshold", 0.25f, 0.00005f}, {"a chroma", 0.2f, 2.5f},
    };
    // std::size counts the array's entries, 8 here.
    const std::size_t n = std::size(cases);
    std::vector<float> x, s;
    for (const auto& c : cases) {
        x.push_back(c.x);
        s.push_back(c.s);
    }
    // out holds four floats per case, matching the kernel's stride of 4.
    cl_mem xs = buffer(x.data(), n * sizeof(float)), ss = buffer(s.data(), n * sizeof(float)),
           out = buffer(nullptr, n * 4 * sizeof(float));
    // One work item runs per case, and the three buffer handles are bound in the kernel's
    // parameter order.
    run("test_boost_curves", n, {{sizeof(cl_mem), &xs}, {sizeof(cl_mem), &ss}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // The cut-off is inclusive: s = 0.0001 is still curved, while s = 0.00005 expects x
        // unchanged. Columns 0 and 1 are always compared with the curve, whatever s is.
        const bool curved = c.s >= 0.0001f;
        EXPECT_NEAR(values[i * 4 + 0], sigmoid(c.x, c.s), 1e-5);
        EXPECT_NEAR(values[i * 4 + 1], inverse_sigmoid(c.x, c.s), 1e-5);
        // boost_color is expected to equal half the curve at twice the input. For the chroma 0.2
        // at s = 2.5 this is sigmoid(0.4, 2.5) / 2 = (0.462117 / 0.848284) / 2, which is about
        // 0.2724.
        EXPECT_NEAR(values[i * 4 + 2], curved ? sigmoid(2.0 * c.x, c.s) / 2.0 : c.x, 1e-5);
        // The expected value is the inverse curve of x itself, without the doubling and halving
        // used in the boost column.
        EXPECT_NEAR(values[i * 4 + 3], curved ? inverse_sigmoid(c.x, c.s) : c.x, 1e-5);
    }
}

TEST_F(LookKernelSources, TheInverseSigmoidIsTheSigmoidsInverseAndFiniteBeyondItsDomain) {
    // y k(s) reaches +-1 at |y| = 1 / k(s): about 1.01 for s = 5, 20000 for s = 0.0001.
    const std::vector<float> x = {-0.9f, -0.3f, 0.05f, 0.6f, 0.95f, 1.5f, -3.0f, 40.0f, -1.0e6f, 2.0e4f};
    // Each x[i] pairs with s[i]. The last five pairs sit at or past the domain edge or far inside
    // it: 2e4 × k(0.0001) is about 2e4 × 0.00005 = 1.0, just out, while 40 × 0.00005 = 0.002 is
    // well inside.
    const std::vector<float> s = {5.0f, 2.0f, 0.3f, 4.0f, 1.0f, 5.0f, 1.0f, 0.0001f, 0.5f, 0.0001f};
    const std::size_t n = x.size();
    cl_mem xs = buffer(x.data(), n * sizeof(float)), ss = buffer(s.data(), n * sizeof(float)),
           out = buffer(nullptr, n * 4 * sizeof(float));
    run("test_boost_curves", n, {{sizeof(cl_mem), &xs}, {sizeof(cl_mem), &ss}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "x " << x[i] << ", s " << s[i]);
        const float inverse = values[i * 4 + 1];
        // An assertion here stops the test at the first non-finite inverse, before the round trip
        // is tried.
        ASSERT_TRUE(std::isfinite(inverse));
        // Below 0.99 the inverse must map back through the curve to x. The tolerance grows with
        // |x| above 1, so it is 4e-3 for x = 40.
        if (std::fabs(x[i] * scale_of(s[i])) < 0.99) {
            EXPECT_NEAR(sigmoid(inverse, s[i]), x[i], 1e-4 * std::max(1.0f, std::fabs(x[i])));
        } else {
            // Held just inside the domain: the curve's far end, on the input's side.
            EXPECT_GT(std::fabs(inverse), 1.0f);
            // Past the domain edge only two things are checked: the magnitude exceeds 1 and the
            // sign is the input's sign.
            EXPECT_EQ(std::signbit(inverse), std::signbit(x[i]));
        }
    }
}

} // namespace
} // namespace korvell
