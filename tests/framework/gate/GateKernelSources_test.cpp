// The argument tables of the gate kernel functions: the interface between each host class and
// its kernel function.
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

class GateKernelSources : public test::DeviceProgramTest<GateKernelSources> {
public:
    static constexpr const char* test_kernels = "";
};

TEST_F(GateKernelSources, GateWeave) {
    expect_arguments("kernel_gate_weave", {{"read_only image2d_t", "source"},
                                           {"write_only image2d_t", "destination"},
                                           {"float", "scale"},
                                           {"float", "translate_x"},
                                           {"float", "translate_y"},
                                           {"float", "angle"}});
}

TEST_F(GateKernelSources, Transformation) {
    expect_arguments("kernel_transformation", {{"read_only image2d_t", "source"},
                                               {"write_only image2d_t", "destination"},
                                               {"float", "scale_x"},
                                               {"float", "scale_y"},
                                               {"float", "x"},
                                               {"float", "y"},
                                               {"float", "angle"}});
}

TEST_F(GateKernelSources, OverscanOverlay) {
    expect_arguments("kernel_korvell_overscan_overlay", {{"read_only image2d_t", "source"},
                                                         {"write_only image2d_t", "destination"},
                                                         {"read_only image2d_t", "overlay"},
                                                         {"float", "opacity"},
                                                         {"uint", "is_h_flipped"},
                                                         {"uint", "is_v_flipped"},
                                                         {"float2", "offset"}});
}

TEST_F(GateKernelSources, ViewportOverlay) {
    expect_arguments("kernel_korvell_viewport_overlay", {{"read_only image2d_t", "source"},
                                                         {"write_only image2d_t", "destination"},
                                                         {"read_only image2d_t", "overlay"},
                                                         {"float2", "offset"}});
}

} // namespace
} // namespace korvell
