// The argument tables of the monitor and colour-checker kernel functions (the interface between
// each host class and its kernel function), and the false-colour zone index.
#include "tests/framework/look/HostMonitors.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvell {
namespace {

// The fixture names itself as the template argument of DeviceProgramTest. Its test_kernels source
// wraps false_color_index so the test can call it once per luminance.
class MonitorKernelSources : public test::DeviceProgramTest<MonitorKernelSources> {
public:
    // Each work item writes one int zone index for its luminance.
    static constexpr const char* test_kernels = R"(
__kernel void test_false_color_index(__global const float* luminance, int levels, __global int* out) {
    const int i = get_global_id(0);
    out[i] = false_color_index(luminance[i], levels);
}
)";
};

TEST_F(MonitorKernelSources, OverlayImage) {
    // The two texture arguments are listed by type alone, unlike the others.
    expect_arguments("kernel_overlay_image", {{"read_only image2d_t"},
                                              {"write_only image2d_t"},
                                              {"read_only image2d_t", "overlay"},
                                              {"float", "opacity"},
                                              {"uint", "is_h_flipped"},
                                              {"uint", "is_v_flipped"},
                                              {"float2", "offset"}});
}

TEST_F(MonitorKernelSources, FalseColor) {
    // color_map is a global float pointer, passed together with its level count.
    expect_arguments("kernel_falseColor", {{"read_only image2d_t", "inTexture"},
                                           {"write_only image2d_t", "outTexture"},
                                           {"global float*", "color_map"},
                                           {"int", "levels"}});
}

TEST_F(MonitorKernelSources, ClippingColors) {
    expect_arguments("kernel_clipping_colors", {{"read_only image2d_t", "inTexture"},
                                                {"write_only image2d_t", "outTexture"},
                                                {"float", "low"},
                                                {"float", "high"}});
}

TEST_F(MonitorKernelSources, ColorChecker) {
    // The palette pointer comes with a grid size given as rows and cols.
    expect_arguments("kernel_color_checker", {{"read_only image2d_t", "inTexture"},
                                              {"write_only image2d_t", "outTexture"},
                                              {"global float*", "color_map"},
                                              {"int", "rows"},
                                              {"int", "cols"}});
}

TEST_F(MonitorKernelSources, FalseColorIndexTruncatesAndSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    struct index_case {
        const char* name;
        float luminance;
        int index;
    };
    // With levels = 16, the expected indices follow floor(luminance × 15) clamped to 0..15. For
    // example, 0.5 gives 7.5, so 7, and 0.9999 gives 14.9985, so 14. Negative values and NaN give
    // 0, and anything at or above 1, infinity included, gives 15.
    const index_case cases[] = {{"mid grey", 0.5f, 7},
                                {"just below white", 0.9999f, 14},
                                {"white", 1.0f, 15},
                                {"twice white", 2.0f, 15},
                                {"beyond int", 1e30f, 15},
                                {"infinity", inf, 15},
                                {"negative", -0.5f, 0},
                                {"far below black", -1e30f, 0},
                                {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
                                {"just below the first edge", 0.0666f, 0},
                                {"first edge", 1.0f / 15.0f + 1e-6f, 1},
                                {"last zone below white", 14.5f / 15.0f, 14}};
    std::vector<float> luminance;
    for (const auto& c : cases) luminance.push_back(c.luminance);
    const cl_mem in = buffer(luminance.data(), luminance.size() * sizeof(float));
    const cl_mem out = buffer(nullptr, luminance.size() * sizeof(int));
    // The host model takes no level count, so it is compared with the device only at this count of
    // 16.
    const int levels = 16;
    run("test_false_color_index", luminance.size(), {{sizeof(cl_mem), &in}, {sizeof(int), &levels}, {sizeof(cl_mem), &out}});
    const auto indices = read<int>(out, luminance.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(indices[i], cases[i].index);
        // The host model must give the same index as the device for every case, including NaN and
        // infinity.
        EXPECT_EQ(test::false_color_index(cases[i].luminance), cases[i].index) << "host model";
    }
}

} // namespace
} // namespace korvell
