// The shared kernel colour utilities (framework/shaders/shared/ColorUtils.h and KernelUtils.h),
// run on the device through small test kernels appended to the embedded source and checked
// against the same formulas computed here.
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"
#include "tests/gpu/HostColor.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvell {
namespace {

// test_lab writes three float4 per colour: Lab, Lab back to RGB, and RGB from the input spread to
// L 0..100 and a, b -100..100. test_hsv writes three: HSV, HSV back, and the input read as HSV.
// test_yuv writes two. test_curves puts a different curve in each lane. test_kernel3x3 writes nine
// samples with luma in w.
constexpr const char* suite_kernels = R"CL(
__kernel void test_lab(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    const float3 lab = IMPrgb2lab(in[i].xyz);
    out[i * 3 + 0] = (float4)(lab, 0.0f);
    out[i * 3 + 1] = (float4)(IMPlab2rgb(lab), 0.0f);
    out[i * 3 + 2] = (float4)(IMPlab2rgb(in[i].xyz * (float3)(100.0f, 200.0f, 200.0f) - (float3)(0.0f, 100.0f, 100.0f)), 0.0f);
}
__kernel void test_hsv(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    const float3 hsv = IMPrgb2hsv(in[i].xyz);
    out[i * 3 + 0] = (float4)(hsv, 0.0f);
    out[i * 3 + 1] = (float4)(IMPhsv2rgb(hsv), 0.0f);
    out[i * 3 + 2] = (float4)(IMPhsv2rgb(in[i].xyz), 0.0f);
}
__kernel void test_yuv(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    const float3 yuv = IMPrgb2yuv_n(in[i].xyz);
    out[i * 2 + 0] = (float4)(yuv, 0.0f);
    out[i * 2 + 1] = (float4)(IMPyuv_n2rgb(yuv), 0.0f);
}
__kernel void test_curves(__global const float* in, __global float4* out) {
    const size_t i = get_global_id(0);
    const float3 x = (float3)(in[i]);
    out[i] = (float4)(rec709_gamma22_to_rec709_linear(x).x, rec709_linear_to_rec709_gamma22(x).y,
                      IMPsrgb2rgb(x).z, IMPrgb2srgb(x).x);
}
__kernel void test_matrices(__global float4* out) {
    const float3x3 m = make_float3x3((float3)(1.0f, 2.0f, 3.0f), (float3)(0.0f, 1.0f, 0.0f), (float3)(-1.0f, 0.0f, 2.0f));
    out[0] = (float4)(mat2x2_mul_vec2((float4)(1.0f, 2.0f, 3.0f, 4.0f), (float2)(5.0f, 6.0f)), 0.0f, 0.0f);
    out[1] = (float4)(mat3x3_mul_vec3(m, (float3)(1.0f, 2.0f, 3.0f)), 0.0f);
}
__kernel void test_kernel3x3(read_texture2d image, float2 coord, float radius, __global float4* out) {
    const KRVL_Kernel3x3Colors k = make_Kernel3x3Colors(image, coord, radius);
    const KRVL_LineColors rows[3] = {k.top, k.mid, k.bottom};
    for (int r = 0; r < 3; ++r) {
        out[r * 3 + 0] = (float4)(rows[r].left, left_luma(rows[r]));
        out[r * 3 + 1] = (float4)(rows[r].center, center_luma(rows[r]));
        out[r * 3 + 2] = (float4)(rows[r].right, right_luma(rows[r]));
    }
}
)CL";

// The base class is templated on this class and appends test_kernels to the device source.
class ColorUtilsTest : public test::DeviceProgramTest<ColorUtilsTest> {
public:
    static constexpr const char* test_kernels = suite_kernels;

protected:
    /// Runs a kernel of (float4 in[], float4 out[per x count]) over the colours.
    std::vector<float> run_colours(const char* name, const std::vector<float>& colours, std::size_t per) {
        // Each colour is four floats, so per float4 outputs per colour need count * per * 4
        // floats.
        const std::size_t count = colours.size() / 4;
        cl_mem in = buffer(colours.data(), colours.size() * sizeof(float));
        cl_mem out = buffer(nullptr, count * per * 4 * sizeof(float));
        run(name, count, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
        return read<float>(out, count * per * 4);
    }
};

/// Named colours first, then random ones in [0, 1].
std::vector<float> test_colours() {
    // Eight fixed colours (black, white, grey, red, green, blue, a dark colour, yellow) at indices
    // 0-7, then 64 seeded random ones, for 72 in all. Alpha is 0 throughout.
    std::vector<float> colours = {0, 0, 0, 0, 1, 1, 1, 0, 0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0,
                                  0, 0, 1, 0, 0.02f, 0.01f, 0.03f, 0, 1, 1, 0, 0};
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int i = 0; i < 64; ++i) colours.insert(colours.end(), {value(engine), value(engine), value(engine), 0.0f});
    return colours;
}

TEST_F(ColorUtilsTest, LabMatchesHostAndRoundTrips) {
    const auto colours = test_colours();
    const auto out = run_colours("test_lab", colours, 3);
    for (std::size_t i = 0; i < colours.size() / 4; ++i) {
        SCOPED_TRACE(i);
        const test::rgb c{colours[i * 4], colours[i * 4 + 1], colours[i * 4 + 2]};
        const auto lab = test::rgb_to_lab(c);
        for (std::size_t k = 0; k < 3; ++k) {
            // Lab itself is allowed 2e-2, but the device's own round trip must come back within
            // 1e-3.
            EXPECT_NEAR(out[i * 12 + k], lab[k], 2e-2f) << "Lab " << k;
            EXPECT_NEAR(out[i * 12 + 4 + k], c[k], 1e-3f) << "round trip " << k;
        }
        // Arbitrary Lab values, most out of gamut: clipped to [0, 1] like the host.
        const auto rgb = test::lab_to_rgb({c[0] * 100.0f, c[1] * 200.0f - 100.0f, c[2] * 200.0f - 100.0f});
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[i * 12 + 8 + k], rgb[k], 1e-3f) << "Lab to RGB " << k;
            EXPECT_GE(out[i * 12 + 8 + k], 0.0f);
            EXPECT_LE(out[i * 12 + 8 + k], 1.0f);
        }
    }
    // White is the reference white; black is L 0.
    EXPECT_NEAR(out[1 * 12 + 0], 100.0f, 1e-2f);
    EXPECT_NEAR(out[1 * 12 + 1], 0.0f, 2e-2f);
    EXPECT_NEAR(out[1 * 12 + 2], 0.0f, 2e-2f);
    EXPECT_NEAR(out[0], 0.0f, 1e-4f);
}

// Hexcone HSV. Hue is measured in sixths from whichever channel is largest, and the +6 with fmod
// keeps the red sector non-negative. For example, (1, 0.8, 0.6) gives d = 0.4, h = fmod(0.5 + 6,
// 6) = 0.5, so hue is 0.0833, s is 0.4 and v is 1. Grey (d = 0) keeps hue 0, and black (mx = 0)
// gets s 0.
test::rgb host_hsv(const test::rgb& c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    float h = 0.0f;
    if (d > 0.0f) {
        if (mx == c[0]) h = std::fmod((c[1] - c[2]) / d + 6.0f, 6.0f);
        else if (mx == c[1]) h = (c[2] - c[0]) / d + 2.0f;
        else h = (c[0] - c[1]) / d + 4.0f;
    }
    return {h / 6.0f, mx > 0.0f ? d / mx : 0.0f, mx};
}

TEST_F(ColorUtilsTest, HsvMatchesHostAndRoundTrips) {
    const auto colours = test_colours();
    const auto out = run_colours("test_hsv", colours, 3);
    for (std::size_t i = 0; i < colours.size() / 4; ++i) {
        SCOPED_TRACE(i);
        const test::rgb c{colours[i * 4], colours[i * 4 + 1], colours[i * 4 + 2]};
        const auto hsv = host_hsv(c);
        // Hue 0 and hue 1 are the same colour.
        const float hue = out[i * 12];
        // Hue is compared modulo 1, so 0.99995 against 0 passes.
        EXPECT_NEAR(std::min(std::fabs(hue - hsv[0]), std::fabs(std::fabs(hue - hsv[0]) - 1.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(out[i * 12 + 1], hsv[1], 1e-4f);
        // Value is just the largest channel, so it is held to 1e-6.
        EXPECT_NEAR(out[i * 12 + 2], hsv[2], 1e-6f);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 12 + 4 + k], c[k], 1e-4f) << "round trip " << k;
    }
    // Black and grey: hue and saturation 0, no division by zero.
    for (std::size_t i : {0u, 1u, 2u}) {
        EXPECT_EQ(out[i * 12], 0.0f) << i;
        EXPECT_EQ(out[i * 12 + 1], 0.0f) << i;
    }
    // Hue 0 and hue 1 give the same colour.
    const auto same = run_colours("test_hsv", {0.0f, 0.8f, 0.6f, 0, 1.0f, 0.8f, 0.6f, 0}, 3);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(same[8 + k], same[12 + 8 + k], 1e-5f);
    EXPECT_NEAR(same[8], 0.6f, 1e-5f);
    EXPECT_NEAR(same[9], 0.6f * 0.2f, 1e-5f);
}

TEST_F(ColorUtilsTest, YuvRoundTrips) {
    const auto colours = test_colours();
    const auto out = run_colours("test_yuv", colours, 2);
    for (std::size_t i = 0; i < colours.size() / 4; ++i) {
        SCOPED_TRACE(i);
        const float r = colours[i * 4], g = colours[i * 4 + 1], b = colours[i * 4 + 2];
        // Y uses the same luma weights as the Kernel3x3 luma check below.
        EXPECT_NEAR(out[i * 8 + 0], 0.299f * r + 0.587f * g + 0.114f * b, 1e-6f);
        EXPECT_NEAR(out[i * 8 + 1], -0.14713f * r - 0.28886f * g + 0.436f * b, 1e-6f);
        EXPECT_NEAR(out[i * 8 + 2], 0.615f * r - 0.51499f * g - 0.10001f * b, 1e-6f);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 8 + 4 + k], colours[i * 4 + k], 1e-4f);
    }
}

TEST_F(ColorUtilsTest, TransferCurvesSwitchAtTheirBreaks) {
    // Pairs on each side of 0.018 and 0.081, the breaks in the host formulas below, and pairs near
    // 0.0031 and 0.04 for the sRGB host curves.
    const std::vector<float> xs = {0.0f, 0.0031f, 0.0032f, 0.018f, 0.0179f, 0.04f, 0.0405f, 0.0809f, 0.0811f, 0.2f, 0.5f, 1.0f};
    cl_mem in = buffer(xs.data(), xs.size() * sizeof(float));
    cl_mem out = buffer(nullptr, xs.size() * 4 * sizeof(float));
    run("test_curves", xs.size(), {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, xs.size() * 4);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const float x = xs[i];
        SCOPED_TRACE(x);
        // Both sides of the break agree: 0.0809 / 4.5 ≈ 0.01798, and ((0.0811 + 0.099) /
        // 1.099)^(1/0.45) ≈ 0.01799.
        EXPECT_NEAR(values[i * 4 + 0], x < 0.081f ? x / 4.5f : std::pow((x + 0.099f) / 1.099f, 1.0f / 0.45f), 1e-5f);
        EXPECT_NEAR(values[i * 4 + 1], x < 0.018f ? 4.5f * x : 1.099f * std::pow(x, 0.45f) - 0.099f, 1e-5f);
        EXPECT_NEAR(values[i * 4 + 2], test::srgb_to_linear(x), 1e-5f);
        EXPECT_NEAR(values[i * 4 + 3], test::linear_to_srgb(x), 1e-5f);
    }
}

TEST_F(ColorUtilsTest, MatrixProducts) {
    // Two float4: the 2x2 result in the first and the 3x3 result in the second.
    cl_mem out = buffer(nullptr, 2 * 4 * sizeof(float));
    run("test_matrices", 1, {{sizeof(cl_mem), &out}});
    const auto values = read<float>(out, 8);
    // (1, 2, 3, 4) is read row-major, so times (5, 6) it gives 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39.
    EXPECT_EQ(values[0], 17.0f);
    EXPECT_EQ(values[1], 39.0f);
    // m's rows dotted with (1, 2, 3): 1 + 4 + 9 = 14, then 2, then -1 + 0 + 6 = 5.
    EXPECT_EQ(values[4], 14.0f);
    EXPECT_EQ(values[5], 2.0f);
    EXPECT_EQ(values[6], 5.0f);
}

// A seeded 8 x 6 random texture sampled around normalized centres. The cases at (0, 0) and (1,
// 0.3) push samples past the edge, where the host image.linear must return what the device sampler
// does.
TEST_F(ColorUtilsTest, Kernel3x3ReadsFilteredMirroredSamples) {
    const int w = 8, h = 6;
    test::HostImage image{w, h, {}};
    std::mt19937 engine(9);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int i = 0; i < w * h * 4; ++i) image.pixels.push_back(value(engine));
    const auto texture = test::upload(queue(), w, h, image.pixels);
    // The texture's raw memory is bound as the kernel's read_texture2d argument.
    cl_mem memory = static_cast<cl_mem>(texture->get_memory());
    struct sample_case {
        float u, v, radius;
    };
    const sample_case cases[] = {{0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 1.5f}, {1.0f, 0.3f, 2.0f}, {0.4f, 0.6f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + "," + std::to_string(c.v) + " radius " + std::to_string(c.radius));
        cl_mem out = buffer(nullptr, 9 * 4 * sizeof(float));
        const cl_float2 coord{{c.u, c.v}};
        run("test_kernel3x3", 1,
            {{sizeof(cl_mem), &memory}, {sizeof(coord), &coord}, {sizeof(float), &c.radius}, {sizeof(cl_mem), &out}});
        const auto values = read<float>(out, 36);
        // The radius is in texels. For example, radius 2 on width 8 gives a normalized step of
        // 0.25.
        const float dx = c.radius / static_cast<float>(w), dy = c.radius / static_cast<float>(h);
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s) {
                const auto expected = image.linear(c.u + static_cast<float>(s - 1) * dx, c.v + static_cast<float>(r - 1) * dy);
                // Sample (r, s) is float4 r * 3 + s, with row r - 1 and column s - 1 relative to
                // the centre.
                const float* got = &values[static_cast<std::size_t>((r * 3 + s) * 4)];
                for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 2e-3f) << r << "," << s;
                // Luma is checked against the device's own RGB, so sampling error does not enter
                // this check.
                EXPECT_NEAR(got[3], 0.299f * got[0] + 0.587f * got[1] + 0.114f * got[2], 1e-5f);
                if (c.radius == 0.0f) {
                    // With radius 0 every offset is zero, so all nine samples equal the centre
                    // sample at float4 4.
                    EXPECT_EQ(got[0], values[4 * 4]) << "radius 0: nine copies of the centre";
                }
            }
    }
}

} // namespace
} // namespace korvell
