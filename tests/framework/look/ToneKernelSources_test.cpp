// The argument tables of the tone kernel functions (the interface between each host class and its
// kernel function), and the white balance's gains at the worked points, on the device.
#include "tests/framework/look/HostLook.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using test::rgb;

// Device source for this suite. Each work item reads one (temperature, tint) pair and writes the
// three gains from white_balance_gains, with a zero fourth lane so each result fills a float4.
// white_balance_gains must be declared in the program this source is compiled with, or the build
// fails.
constexpr const char* suite_kernels = R"CL(
__kernel void test_white_balance_gains(__global const float2* settings, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = (float4)(white_balance_gains(settings[i].x, settings[i].y), 0.0f);
}
)CL";

// The fixture passes itself to the base template and publishes the extra source as test_kernels.
class ToneKernelSources : public test::DeviceProgramTest<ToneKernelSources> {
public:
    static constexpr const char* test_kernels = suite_kernels;
};

TEST_F(ToneKernelSources, WhiteBalance) {
    // Each pair is a declared type and then an argument name, listed in argument order. Adding,
    // removing, retyping, renaming or reordering an argument of kernel_white_balance breaks this
    // table, and the host class that sets those arguments has to be checked with it.
    expect_arguments("kernel_white_balance", {{"read_only image2d_t", "inTexture"},
                                              {"write_only image2d_t", "outTexture"},
                                              {"float", "temperature"},
                                              {"float", "tint"}});
}

TEST_F(ToneKernelSources, WhiteBalanceGainsAtTheTintLimitsAndTheNeutralPoint) {
    // One worked point: the settings sent to the device, the red, green and blue gains expected
    // back, and how close the device must come to them.
    struct gains_case {
        const char* name;
        float temperature, tint;
        rgb expected;
        float tolerance;
    };
    // Neutral settings give unit gains within 1e-5. The two tint limits are checked to four
    // places: +0.8 raises red and blue and lowers green, and -0.8 does the reverse.
    const gains_case cases[] = {
        {"neutral", 0.0f, 0.0f, {1.0f, 1.0f, 1.0f}, 1e-5f},
        {"tint +0.8", 0.0f, 0.8f, {1.0425f, 0.9357f, 1.2580f}, 1e-4f},
        {"tint -0.8", 0.0f, -0.8f, {0.9505f, 1.0961f, 0.7925f}, 1e-4f},
    };
    std::vector<float> settings;
    // The settings are packed as consecutive pairs, so element i of the kernel's float2 buffer is
    // case i. Three cases give six floats.
    for (const auto& c : cases) settings.insert(settings.end(), {c.temperature, c.tint});
    cl_mem in = buffer(settings.data(), settings.size() * sizeof(float));
    // The output has four floats per case, because the kernel writes a float4 (3 × 4 × 4 = 48
    // bytes). It is created with no initial data, since every element is written.
    cl_mem out = buffer(nullptr, std::size(cases) * 4 * sizeof(float));
    // One work item per case. Each buffer handle is passed by address with the size of a cl_mem,
    // in the order the test kernel declares them.
    run("test_white_balance_gains", std::size(cases), {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto gains = read<float>(out, std::size(cases) * 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const rgb host = test::white_balance_gains(cases[i].temperature, cases[i].tint);
        for (std::size_t k = 0; k < 3; ++k) {
            // gains[i * 4 + k] is channel k of case i, and the fourth lane is never read. Each
            // gain must match the rounded worked number and also the host model within 1e-5, so
            // device and host must agree more closely than either agrees with the table.
            EXPECT_NEAR(gains[i * 4 + k], cases[i].expected[k], cases[i].tolerance) << k;
            EXPECT_NEAR(gains[i * 4 + k], host[k], 1e-5f) << k;
        }
    }
}

TEST_F(ToneKernelSources, FilmCompression) {
    // The film compression kernel takes four float controls after its two images.
    expect_arguments("kernel_korvell_film_compression", {{"read_only image2d_t", "inTexture"},
                                                         {"write_only image2d_t", "outTexture"},
                                                         {"float", "highlights_tone"},
                                                         {"float", "highlights_threshold"},
                                                         {"float", "white_point"},
                                                         {"float", "preserve_saturation"}});
}

TEST_F(ToneKernelSources, FilmExpand) {
    // Film expand names its images source and destination and ends with a KRVL_BlendingMode
    // argument instead of a float.
    expect_arguments("kernel_film_expand", {{"read_only image2d_t", "source"},
                                            {"write_only image2d_t", "destination"},
                                            {"float", "black_point"},
                                            {"float", "white_point"},
                                            {"float", "impact"},
                                            {"KRVL_BlendingMode", "mode"}});
}

TEST_F(ToneKernelSources, FilmSaturation) {
    expect_arguments("kernel_film_saturation", {{"read_only image2d_t", "source"},
                                                {"write_only image2d_t", "destination"},
                                                {"float", "level"},
                                                {"float", "saturation"}});
}

TEST_F(ToneKernelSources, ColorHead) {
    // The colour head takes a third image, the read-only overscan_mask, before its nine floats,
    // and ends with its blending mode.
    expect_arguments("kernel_color_head", {{"read_only image2d_t", "inTexture"},
                                           {"write_only image2d_t", "outTexture"},
                                           {"read_only image2d_t", "overscan_mask"},
                                           {"float", "yellow"},
                                           {"float", "magenta"},
                                           {"float", "cyan"},
                                           {"float", "compensation"},
                                           {"float", "preserve_exposure"},
                                           {"float", "shadows_tone"},
                                           {"float", "midtones_tone"},
                                           {"float", "highlights_tone"},
                                           {"float", "opacity"},
                                           {"KRVL_BlendingMode", "blending"}});
}

TEST_F(ToneKernelSources, OutputBlend) {
    // The output blend reads a second image, source, next to its input, and mixes the two by
    // opacity.
    expect_arguments("kernel_korvell_output_blend", {{"read_only image2d_t", "inTexture"},
                                                     {"write_only image2d_t", "outTexture"},
                                                     {"read_only image2d_t", "source"},
                                                     {"float", "opacity"}});
}

} // namespace
} // namespace korvell
