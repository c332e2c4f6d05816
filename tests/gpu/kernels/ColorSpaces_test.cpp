// The colour-space helpers of the kernel source: matrix products (gpu/kernels/cmatrix_ops.h),
// ACEScct and linear RGB (framework/shaders/shared/spaces/), and the stream-space identities
// (gpu/kernels/stream_space.h), run through small test kernels appended to the embedded source.
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvell {
namespace {

// test_aces writes four floats per input (decode, encode, decode-then-encode, linear-RGB round
// trip). test_round_trips writes four float4 per input: three round-trip chains and a slot of
// constants. test_matrices runs as one work item and writes 37 floats: the vector product at 0-2,
// the 3x3 product row-major at 3-11, the 4x4 vector product at 12-15, the 4x4 product at 16-31,
// and stream-space identity checks at 32-36.
constexpr const char* suite_kernels = R"CL(
__kernel void test_aces(__global const float* in, __global float* out) {
    const size_t i = get_global_id(0);
    const float x = in[i];
    out[i * 4 + 0] = ACEScct_to_ACEScg(x);
    out[i * 4 + 1] = ACEScg_to_ACEScct(x);
    out[i * 4 + 2] = ACEScg_to_ACEScct(ACEScct_to_ACEScg(x));
    out[i * 4 + 3] = linear_rgb_decode(linear_rgb_encode(x));
}
__kernel void test_round_trips(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i * 4 + 0] = ACEScct_to_AP0(AP0_to_ACEScct(in[i]));
    out[i * 4 + 1] = linear_rgb_to_ACEScct(ACEScct_to_linear_rgb(in[i]));
    out[i * 4 + 2] = (float4)(linear_rgb_to_xyz(xyz_to_linear_rgb(in[i].xyz)), in[i].w);
    out[i * 4 + 3] = (float4)(linear_rgb_to_xyz((float3)(1.0f)), linear_rgb_encode(0.01f));
}
__kernel void test_matrices(__global float* out) {
    const float3x3 m = make_float3x3((float3)(1.0f, 2.0f, 3.0f), (float3)(4.0f, 5.0f, 6.0f), (float3)(7.0f, 8.0f, 10.0f));
    const float3x3 n = make_float3x3((float3)(0.0f, 1.0f, 0.0f), (float3)(2.0f, 0.0f, 1.0f), (float3)(1.0f, 1.0f, 3.0f));
    const float3 v = float3_multiply_float3x3((float3)(1.0f, -1.0f, 2.0f), m);
    const float3x3 p = float3x3_multiply_float3x3(m, n);
    const float16 a = (float16)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float16 b = (float16)(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 1);
    const float4 w = float4_multiply_float4x4((float4)(1.0f, 0.0f, -1.0f, 2.0f), a);
    const float16 c = float4x4_multiply_float4x4(a, b);
    for (int k = 0; k < 3; ++k) out[k] = ((float*)&v)[k];
    for (int r = 0; r < 3; ++r) { out[3 + r * 3] = p.v[r].x; out[4 + r * 3] = p.v[r].y; out[5 + r * 3] = p.v[r].z; }
    out[12] = w.x; out[13] = w.y; out[14] = w.z; out[15] = w.w;
    for (int k = 0; k < 16; ++k) out[16 + k] = ((float*)&c)[k];
    const KRVL_StreamSpace_TransformFunc f = stream_space_transform_func_identity();
    const KRVL_StreamSpace_TransformLut l = stream_space_transform_lut_identity();
    out[32] = f.is_identity + f.cs_params.gamma.enabled + f.cs_params.log.enabled;
    out[33] = dot(f.cs_forward_matrix.s0123, (float4)(1.0f)) + f.cs_inverse_matrix.sf;
    out[34] = l.is_identity + l.forward.enabled + l.inverse.enabled;
    out[35] = l.forward.size + 10 * l.inverse.channels;
    out[36] = sizeof(KRVL_StreamSpace_TransformFunc);
}
)CL";

// The base class is templated on this class and picks up test_kernels as the source to append.
class ColorSpacesTest : public test::DeviceProgramTest<ColorSpacesTest> {
public:
    static constexpr const char* test_kernels = suite_kernels;

protected:
    /// Runs `name` over `count` work items from `input` (none when empty) into `output_count` floats.
    std::vector<float> run_floats(const char* name, std::size_t count, const std::vector<float>& input,
                                  std::size_t output_count) {
        // The output buffer gets no host data. Its contents come only from the kernel.
        cl_mem out = buffer(nullptr, output_count * sizeof(float));
        // Kernel arguments go in signature order. With no input, only the output buffer is bound,
        // which matches test_matrices's single parameter.
        if (input.empty()) {
            run(name, count, {{sizeof(cl_mem), &out}});
        } else {
            cl_mem in = buffer(input.data(), input.size() * sizeof(float));
            run(name, count, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
        }
        return read<float>(out, output_count);
    }
};

// aces_c1 is the linear value where the two decode segments meet, aces_c3 is its ACEScct code, and
// aces_c2 and aces_cct_min are the slope and offset used to invert the linear segment.
constexpr float aces_c1 = 0.0078125f, aces_c3 = 0.155251141552511f, aces_cct_min = 0.0729055341958355f,
                aces_c2 = 10.5402377416545f, aces_cct_max = 1.4679963120447153f;

TEST_F(ColorSpacesTest, AcesCctSegmentsMeetAtTheBreak) {
    const std::vector<float> inputs = {aces_c3, aces_c1, 0.0f, 0.4135884f, 1.0f, 1.4679963f, 2.0f, 0.18f};
    const auto out = run_floats("test_aces", inputs.size(), inputs, inputs.size() * 4);
    // C3 decodes by the linear segment to C1, which the exponential segment also gives (2^-7).
    EXPECT_NEAR(out[0], aces_c1, 1e-7f);
    // A host-only check that the exponential formula also lands on C1 at C3, so the two segments
    // are continuous there.
    EXPECT_NEAR(std::exp2(17.52f * aces_c3 - 9.72f), aces_c1, 1e-7f);
    EXPECT_NEAR(out[1 * 4 + 1], aces_c3, 1e-6f) << "encoding C1 gives C3";
    // ACEScct 0 lies on the linear segment, so decoding inverts y = c2 * x + min, giving (0 - min)
    // / c2, which is a small negative value.
    EXPECT_NEAR(out[2 * 4 + 0], (0.0f - aces_cct_min) / aces_c2, 1e-7f);
    EXPECT_NEAR(out[3 * 4 + 0], 0.18f, 1e-4f) << "ACEScct 0.4135884 is mid grey";
    EXPECT_EQ(out[6 * 4 + 0], 65504.0f) << "beyond ACEScct's maximum";
    // 0.18 is encoded on the log segment, and the host recomputes (log2(x) + 9.72) / 17.52.
    EXPECT_NEAR(out[7 * 4 + 1], (std::log2(0.18f) + 9.72f) / 17.52f, 1e-6f);
    // Inputs 2.0 and 0.18 are left out. An input at or above aces_cct_max skips the
    // decode-then-encode check, because decoding there gives the fixed value checked above.
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(inputs[i]);
        if (inputs[i] < aces_cct_max) {
            EXPECT_NEAR(out[i * 4 + 2], inputs[i], 2e-5f) << "decode then encode";
        }
        EXPECT_NEAR(out[i * 4 + 3], inputs[i], 2e-5f) << "linear RGB encode then decode";
    }
}

// Three colours of four floats each. Every chain must return its input, including alpha, which the
// XYZ chain copies straight through.
TEST_F(ColorSpacesTest, SpaceChainsRoundTrip) {
    const std::vector<float> colours = {0.18f, 0.18f, 0.18f, 0.5f, 0.6f, 0.3f, 0.2f, 1.0f, 0.45f, 0.5f, 0.55f, 0.0f};
    const auto out = run_floats("test_round_trips", 3, colours, 3 * 16);
    // Work item i writes to float4 slots i*4 + 0..3. Slots 0-2 are the chains, and slot 3 holds
    // the constants, checked only for colour 0 below.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t chain = 0; chain < 3; ++chain)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(out[(i * 4 + chain) * 4 + k], colours[i * 4 + k], 2e-4f) << "colour " << i << " chain " << chain;
    // White in linear Rec. 709 is D65 white (Y = 1); the encoding's linear toe: 4.5 x.
    EXPECT_NEAR(out[3 * 4 + 0], 0.95047f, 1e-4f);
    EXPECT_NEAR(out[3 * 4 + 1], 1.0f, 1e-4f);
    EXPECT_NEAR(out[3 * 4 + 2], 1.08883f, 1e-4f);
    EXPECT_NEAR(out[3 * 4 + 3], 0.045f, 1e-6f);
}

TEST_F(ColorSpacesTest, MatrixProductsAndStreamIdentities) {
    const auto out = run_floats("test_matrices", 1, {}, 37);
    // Expected values take m's rows dotted with (1, -1, 2). For example, row 0 gives 1 - 2 + 6 =
    // 5.
    const float v[] = {1 - 2 + 6, 4 - 5 + 12, 7 - 8 + 20};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(out[k], v[k]);
    const float m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, n[3][3] = {{0, 1, 0}, {2, 0, 1}, {1, 1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += m[r][k] * n[k][c];
            // EXPECT_EQ is exact because every product and sum here is a small integer that float
            // holds exactly.
            EXPECT_EQ(out[static_cast<std::size_t>(3 + r * 3 + c)], sum) << r << "," << c;
        }
    float a[16], b[16] = {2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 1};
    for (int k = 0; k < 16; ++k) a[k] = static_cast<float>(k + 1);
    const float w[] = {1, 0, -1, 2};
    for (int r = 0; r < 4; ++r) {
        float sum = 0;
        // Row r of a dotted with w. For example, row 0 gives 1 + 0 - 3 + 8 = 6.
        for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * w[k];
        EXPECT_EQ(out[static_cast<std::size_t>(12 + r)], sum) << r;
        for (int c = 0; c < 4; ++c) {
            float product = 0;
            // b is indexed row-major, the same layout the kernel's float16 uses.
            for (int k = 0; k < 4; ++k) product += a[r * 4 + k] * b[k * 4 + c];
            EXPECT_EQ(out[static_cast<std::size_t>(16 + r * 4 + c)], product) << r << "," << c;
        }
    }
    EXPECT_EQ(out[32], 1.0f) << "identity flag set, both curves off";
    // Row 0 of an identity 4x4 sums to 1, and the inverse matrix's last element is 1, giving 2.
    EXPECT_EQ(out[33], 2.0f) << "identity matrices";
    EXPECT_EQ(out[34], 1.0f) << "identity flag set, both LUT parts off";
    // 1 + 10 * 4 = 41.
    EXPECT_EQ(out[35], 41.0f) << "size 1, four channels";
    // The kernel's sizeof must be exactly the sum of its parts, 204 bytes, so any padding or extra
    // field changes the value.
    EXPECT_EQ(out[36], 4.0f + 64.0f + 64.0f + 28.0f + 44.0f) << "packed, no gaps";
}

} // namespace
} // namespace korvell
