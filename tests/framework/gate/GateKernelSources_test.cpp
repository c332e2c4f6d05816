// The argument tables of the gate kernel functions: the interface between each host class and
// its kernel function.
#include "framework/gate/OverscanParams.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace korvell {
namespace {

// Fixture that supplies test_kernels, two kernels that report how the device sees
// overscan_params_t.
class GateKernelSources : public test::DeviceProgramTest<GateKernelSources> {
public:
    // The parameter record of the overscan as the device sees it: its size and field offsets, and
    // its 17 floats read back from a buffer of the host's 68 bytes.
    static constexpr const char* test_kernels = R"CLC(
__kernel void test_overscan_params_layout(global int* out) {
    out[0] = (int)sizeof(overscan_params_t);
    out[1] = (int)__builtin_offsetof(overscan_params_t, gate.l_offset);
    out[2] = (int)__builtin_offsetof(overscan_params_t, gate.r_offset);
    out[3] = (int)__builtin_offsetof(overscan_params_t, gate.t_offset);
    out[4] = (int)__builtin_offsetof(overscan_params_t, gate.b_offset);
    out[5] = (int)__builtin_offsetof(overscan_params_t, perforation.l_offset);
    out[6] = (int)__builtin_offsetof(overscan_params_t, perforation.r_offset);
    out[7] = (int)__builtin_offsetof(overscan_params_t, perforation.left_opacity);
    out[8] = (int)__builtin_offsetof(overscan_params_t, perforation.right_opacity);
    out[9] = (int)__builtin_offsetof(overscan_params_t, perforation.exposure);
    out[10] = (int)__builtin_offsetof(overscan_params_t, perforation.pad);
    out[11] = (int)__builtin_offsetof(overscan_params_t, opacity);
}

__kernel void test_overscan_params_read(global const overscan_params_t* params, global float* out) {
    const float2 pairs[6] = {params->gate.l_offset, params->gate.r_offset, params->gate.t_offset,
                             params->gate.b_offset, params->perforation.l_offset, params->perforation.r_offset};
    for (int i = 0; i < 6; ++i) {
        out[2 * i] = pairs[i].x;
        out[2 * i + 1] = pairs[i].y;
    }
    out[12] = params->perforation.left_opacity;
    out[13] = params->perforation.right_opacity;
    out[14] = params->perforation.exposure;
    out[15] = params->perforation.pad;
    out[16] = params->opacity;
}
)CLC";
};

// Host offsets are checked first against fixed numbers, then against what the device reports.
TEST_F(GateKernelSources, OverscanParamsHaveTheHostLayout) {
    using params = overscan_params_t;
    using perforation = overscan_params_t::perforation_t;
    // Nested member offsets are the parent's offset plus the member's offset within it.
    constexpr std::size_t p = offsetof(params, perforation);
    const std::array<int, 12> host{static_cast<int>(sizeof(params)),
                                   static_cast<int>(offsetof(params, gate) + offsetof(params::gate_t, l_offset)),
                                   static_cast<int>(offsetof(params, gate) + offsetof(params::gate_t, r_offset)),
                                   static_cast<int>(offsetof(params, gate) + offsetof(params::gate_t, t_offset)),
                                   static_cast<int>(offsetof(params, gate) + offsetof(params::gate_t, b_offset)),
                                   static_cast<int>(p + offsetof(perforation, l_offset)),
                                   static_cast<int>(p + offsetof(perforation, r_offset)),
                                   static_cast<int>(p + offsetof(perforation, left_opacity)),
                                   static_cast<int>(p + offsetof(perforation, right_opacity)),
                                   static_cast<int>(p + offsetof(perforation, exposure)),
                                   static_cast<int>(p + offsetof(perforation, pad)),
                                   static_cast<int>(offsetof(params, opacity))};
    // 68 is 17 floats of 4 bytes. The six float2 pairs step by 8 from 0 to 40, and the five floats
    // step by 4 from 48 to 64.
    EXPECT_EQ(host, (std::array<int, 12>{68, 0, 8, 16, 24, 32, 40, 48, 52, 56, 60, 64}));
    // Output buffer with no initial data, one int per expected value.
    cl_mem out = buffer(nullptr, sizeof(int) * host.size());
    // One work item; in OpenCL a buffer argument is passed as the size and address of its cl_mem
    // handle.
    run("test_overscan_params_layout", 1, {{sizeof(cl_mem), &out}});
    const auto device = read<int>(out, host.size());
    // The device layout must match the host's, or a byte copy of the record would misplace fields.
    EXPECT_TRUE(std::equal(device.begin(), device.end(), host.begin()));

    // Every float a different value, uploaded as the assembler uploads them: 68 bytes.
    std::array<float, 17> values{};
    // Values 1.5, 2.5 up to 17.5 are all distinct, so any swapped or shifted field shows in the
    // read-back.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.5f + static_cast<float>(i);
    params record;
    // The record is exactly 17 floats, so the memcpy below fills it with no gap or spill.
    static_assert(sizeof(record) == sizeof(values));
    std::memcpy(&record, values.data(), sizeof(record));
    cl_mem in = buffer(&record, sizeof(record));
    cl_mem read_back = buffer(nullptr, sizeof(values));
    run("test_overscan_params_read", 1, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &read_back}});
    const auto floats = read<float>(read_back, values.size());
    // The kernel writes fields in declaration order, x before y for each pair, so the result
    // equals values only if every offset agrees.
    EXPECT_TRUE(std::equal(floats.begin(), floats.end(), values.begin()));
}

// The names and qualified types of the assemble kernel's arguments, in order; params arrives as a
// global pointer.
TEST_F(GateKernelSources, OverscanAssemble) {
    expect_arguments("kernel_korvell_overscan", {{"read_only image2d_t", "inTexture"},
                                                 {"write_only image2d_t", "outTexture"},
                                                 {"read_only image2d_t", "gate_left"},
                                                 {"read_only image2d_t", "gate_right"},
                                                 {"read_only image2d_t", "gate_top"},
                                                 {"read_only image2d_t", "gate_bottom"},
                                                 {"read_only image2d_t", "perforation_left"},
                                                 {"read_only image2d_t", "perforation_right"},
                                                 {"write_only image2d_t", "damage_mask"},
                                                 {"global overscan_params_t*", "params"}});
}

// The frame kernel takes params by value, along with the gate geometry, zoom, shift and two uint
// flags.
TEST_F(GateKernelSources, OverscanFrame) {
    expect_arguments("kernel_korvell_overscan_frame", {{"read_only image2d_t", "picture"},
                                                       {"write_only image2d_t", "destination"},
                                                       {"write_only image2d_t", "gate_mask"},
                                                       {"read_only image2d_t", "gate_left"},
                                                       {"read_only image2d_t", "gate_right"},
                                                       {"read_only image2d_t", "gate_top"},
                                                       {"read_only image2d_t", "gate_bottom"},
                                                       {"read_only image2d_t", "perforation_left"},
                                                       {"read_only image2d_t", "perforation_right"},
                                                       {"overscan_params_t", "params"},
                                                       {"int2", "gate_size"},
                                                       {"int4", "gate_window"},
                                                       {"int2", "gate_offset"},
                                                       {"float", "zoom"},
                                                       {"float2", "shift"},
                                                       {"uint", "placed"},
                                                       {"uint", "turned"}});
}

// Gate weave takes a scale, a translation on each axis and an angle.
TEST_F(GateKernelSources, GateWeave) {
    expect_arguments("kernel_gate_weave", {{"read_only image2d_t", "source"},
                                           {"write_only image2d_t", "destination"},
                                           {"float", "scale"},
                                           {"float", "translate_x"},
                                           {"float", "translate_y"},
                                           {"float", "angle"}});
}

// Transformation takes scales per axis, a position and an angle.
TEST_F(GateKernelSources, Transformation) {
    expect_arguments("kernel_transformation", {{"read_only image2d_t", "source"},
                                               {"write_only image2d_t", "destination"},
                                               {"float", "scale_x"},
                                               {"float", "scale_y"},
                                               {"float", "x"},
                                               {"float", "y"},
                                               {"float", "angle"}});
}

// The overscan overlay takes an opacity, two uint flip flags and a float2 offset.
TEST_F(GateKernelSources, OverscanOverlay) {
    expect_arguments("kernel_korvell_overscan_overlay", {{"read_only image2d_t", "source"},
                                                         {"write_only image2d_t", "destination"},
                                                         {"read_only image2d_t", "overlay"},
                                                         {"float", "opacity"},
                                                         {"uint", "is_h_flipped"},
                                                         {"uint", "is_v_flipped"},
                                                         {"float2", "offset"}});
}

// The viewport overlay takes only an overlay image and an offset.
TEST_F(GateKernelSources, ViewportOverlay) {
    expect_arguments("kernel_korvell_viewport_overlay", {{"read_only image2d_t", "source"},
                                                         {"write_only image2d_t", "destination"},
                                                         {"read_only image2d_t", "overlay"},
                                                         {"float2", "offset"}});
}

} // namespace
} // namespace korvell
