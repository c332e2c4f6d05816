// The film-damage kernel functions' argument tables and the layout of patch_params_t as the
// device sees it.
#include "framework/damage/PatchParams.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell {
namespace {

// The kernel measures sizeof and each field's byte offset on a private copy and writes them to
// out[0..12]. It then reads each field of the host-written record into out[13..34], with warp's
// nine floats in out[19..27].
constexpr const char* suite_kernels = R"CL(
__kernel void test_patch_params_layout(__global const patch_params_t* params, __global float* out) {
    patch_params_t p;
    __private char* base = (__private char*)&p;
    out[0] = (float)sizeof(patch_params_t);
    out[1] = (float)((__private char*)&p.position - base);
    out[2] = (float)((__private char*)&p.scale - base);
    out[3] = (float)((__private char*)&p.viewport_scale - base);
    out[4] = (float)((__private char*)&p.angle - base);
    out[5] = (float)((__private char*)&p.warp - base);
    out[6] = (float)((__private char*)&p.opacity - base);
    out[7] = (float)((__private char*)&p.chromaticity - base);
    out[8] = (float)((__private char*)&p.flip_vertical - base);
    out[9] = (float)((__private char*)&p.flip_horizontal - base);
    out[10] = (float)((__private char*)&p.inverse - base);
    out[11] = (float)((__private char*)&p.overlay - base);
    out[12] = (float)((__private char*)&p.mask_mode - base);
    // The fields of a record the host wrote.
    out[13] = params->position.x;
    out[14] = params->position.y;
    out[15] = params->scale.x;
    out[16] = params->scale.y;
    out[17] = params->viewport_scale;
    out[18] = params->angle;
    for (int i = 0; i < 9; ++i) out[19 + i] = params->warp[i];
    out[28] = params->opacity;
    out[29] = params->chromaticity;
    out[30] = (float)params->flip_vertical;
    out[31] = (float)params->flip_horizontal;
    out[32] = (float)params->inverse;
    out[33] = (float)params->overlay;
    out[34] = (float)params->mask_mode;
}
)CL";

class DamageKernelSources : public test::DeviceProgramTest<DamageKernelSources> {
public:
    static constexpr const char* test_kernels = suite_kernels;
};

TEST_F(DamageKernelSources, PatchParamsHaveTheHostLayout) {
    patch_params_t host;
    host.position = {1.0f, 2.0f};
    host.scale = {3.0f, 4.0f};
    host.viewport_scale = 5.0f;
    host.angle = 6.0f;
    // The host values run 1 to 22 in field order, so out[i] must equal i - 12. For example,
    // out[19] is warp[0] = 7 and out[28] is opacity = 16.
    for (std::size_t i = 0; i < 9; ++i) host.warp[i] = 7.0f + static_cast<float>(i);
    host.opacity = 16.0f;
    host.chromaticity = 17.0f;
    host.flip_vertical = 18;
    host.flip_horizontal = 19;
    host.inverse = 20;
    host.overlay = 21;
    host.mask_mode = 22;
    cl_mem params = buffer(&host, sizeof(host));
    // out holds 35 floats: 13 layout values plus 22 field values.
    cl_mem out = buffer(nullptr, 35 * sizeof(float));
    run("test_patch_params_layout", 1, {{sizeof(cl_mem), &params}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, 35);
    // The expected layout is position at 0, scale at 8, two floats at 16 and 20, warp's nine
    // floats from 24 to 59, then six 4-byte fields from 60 to 84, for a total size of 88.
    const std::vector<float> layout{88, 0, 8, 16, 20, 24, 60, 64, 68, 72, 76, 80, 84};
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 13), layout);
    for (int i = 13; i < 35; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], static_cast<float>(i - 12)) << i;
}

// The patch kernels, numbered 01 to 06, each take the input and output textures, then one pair of
// patch image and params per patch, and finally the damage mask. The first pair has no suffix and
// the later pairs are suffixed 2 to 6.
TEST_F(DamageKernelSources, PatchKernelArguments) {
    for (int count = 1; count <= 6; ++count) {
        const std::string name = "kernel_korvell_patch0" + std::to_string(count) + "_overlay";
        std::vector<Argument> table{{"read_only image2d_t", "inTexture"}, {"write_only image2d_t", "outTexture"}};
        for (int k = 1; k <= count; ++k) {
            const std::string suffix = k == 1 ? "" : std::to_string(k);
            table.push_back({"read_only image2d_t", "patch" + suffix});
            table.push_back({"global patch_params_t*", "params" + suffix});
        }
        table.push_back({"read_only image2d_t", "damage_mask"});
        // The table holds 2 textures, 2 per patch and 1 mask; with three patches that is 9
        // arguments.
        ASSERT_EQ(table.size(), static_cast<std::size_t>(2 * count + 3));
        expect_arguments(name.c_str(), table);
    }
}

} // namespace
} // namespace korvell
