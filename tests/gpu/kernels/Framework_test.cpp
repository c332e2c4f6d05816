// The kernel source framework (gpu/kernels/): hash and random numbers, bit casts, math helpers,
// image access and texel coordinates, run on the device through small test kernels appended to
// the embedded source and checked against values computed here.
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"
#include "tests/gpu/kernels/HostRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvell {
namespace {

// Build appends this text after the embedded source, so these kernels can call the framework's
// functions directly. Each kernel indexes its data by get_global_id(0), except test_curve and
// test_matrix, which write fixed slots and are run on a single work item. test_transfers writes
// six floats per item at i * 6.
constexpr const char* suite_kernels = R"CL(
__kernel void test_hash(__global const uint4* in, __global uint4* out) {
    const size_t i = get_global_id(0);
    out[i] = (uint4)(hash(in[i].x), hash(in[i].xy), hash(in[i].xyz), hash(in[i]));
}
__kernel void test_random(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = (float4)(random(in[i].x), random(in[i].xy), random(in[i].xyz), random(in[i]));
}
__kernel void test_float_construct(__global const uint* in, __global float* out) {
    const size_t i = get_global_id(0);
    out[i] = float_construct(in[i]);
}
__kernel void test_transfers(__global const float* in, __global float* out) {
    const size_t i = get_global_id(0);
    const float x = in[i];
    out[i * 6 + 0] = linear_log(x, 0.0f, 3.0f, KRVL_Forward);
    out[i * 6 + 1] = linear_pow(x, 2.0f, 0.0f, KRVL_Inverse);
    out[i * 6 + 2] = linear_log(x, 2.0f, 1.0f, KRVL_Forward);
    out[i * 6 + 3] = linear_log(x, 2.0f, 1.0f, KRVL_Inverse);
    out[i * 6 + 4] = linear_pow(x, 3.0f, 9.0f, KRVL_None);
    out[i * 6 + 5] = linear_pow(x, 2.0f, 0.0f, KRVL_Forward, 0.0f);
}
__kernel void test_curve(read_texture1d curve, float4 c, __global float4* out) {
    out[0] = read_image(curve, c);
}
__kernel void test_texel_coords(__global const int4* in, __global float2* out) {
    const size_t i = get_global_id(0);
    const Texel2d tex = {in[i].xy, in[i].zw};
    out[i] = get_texel_coords(tex);
}
__kernel void test_read_channel(__global const float* buffer, int2 size, __global const int2* gids, __global float* out) {
    const size_t i = get_global_id(0);
    out[i] = read_channel(buffer, size, gids[i]);
}
__kernel void test_matrix(__global float4* out) {
    const float3x3 m = make_float3x3((float3)(1.0f, 2.0f, 3.0f), (float3)(0.0f, 1.0f, 0.0f), (float3)(-1.0f, 0.0f, 2.0f));
    out[0] = (float4)(matrix3x3_mul(m, (float3)(1.0f, 2.0f, 3.0f)), lum((float3)(1.0f, 1.0f, 1.0f)));
    out[1] = (float4)(fracf(-1.25f), lerp(2.0f, 4.0f, 0.25f), compress((float3)(1.0f, 2.0f, 3.0f), (float2)(2.0f, 0.5f)).xy);
}
)CL";

/// The embedded source with the test kernels, built once for the test program on the shared queue.
class FrameworkTest : public test::DeviceProgramTest<FrameworkTest> {
public:
    // DeviceProgramTest::build reads this member as Suite::test_kernels and appends it to the
    // source it compiles.
    static constexpr const char* test_kernels = suite_kernels;

};

using test::bits_of;
using test::host_float_construct;
using test::host_hash;

// Sixteen uint4 rows: two fixed rows, the second all zeros, then fifty-six values from the engine.
// Each vector hash must equal the chained host form, in which every later component is hashed and
// XORed into the first.
TEST_F(FrameworkTest, HashOfScalarsAndVectors) {
    std::vector<std::uint32_t> inputs = {0, 1, 0x3F800000u, 0xFFFFFFFFu, 0, 0, 0, 0};
    std::mt19937 engine(11);
    // The fixed seed keeps the inputs the same from run to run, so a failure repeats.
    for (int i = 0; i < 56; ++i) inputs.push_back(engine());
    // 64 uints / 4 = 16 work items, each reading one uint4 and writing four hashes.
    const std::size_t count = inputs.size() / 4;
    cl_mem in = buffer(inputs.data(), inputs.size() * 4);
    cl_mem out = buffer(nullptr, inputs.size() * 4);
    run("test_hash", count, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto hashes = read<std::uint32_t>(out, inputs.size());

    // These pin host_hash itself. Because host_hash(0) is 0, every chained hash of the all-zero
    // row 1 is also 0 (0 ^ 0 ^ 0 ...).
    EXPECT_EQ(host_hash(0), 0u);
    EXPECT_EQ(host_hash(1), 0x124EA49Du);
    EXPECT_EQ(host_hash(0x3F800000u), 0xF2496DC0u);
    EXPECT_EQ(hashes[0], 0u);
    EXPECT_EQ(hashes[4], 0u) << "hash of a zero vector";
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t* v = &inputs[i * 4];
        EXPECT_EQ(hashes[i * 4 + 0], host_hash(v[0]));
        EXPECT_EQ(hashes[i * 4 + 1], host_hash(v[0] ^ host_hash(v[1])));
        EXPECT_EQ(hashes[i * 4 + 2], host_hash(v[0] ^ host_hash(v[1]) ^ host_hash(v[2])));
        EXPECT_EQ(hashes[i * 4 + 3], host_hash(v[0] ^ host_hash(v[1]) ^ host_hash(v[2]) ^ host_hash(v[3])));
    }
}

// Three rows of four floats. random on the device must equal host_float_construct of the chained
// hash of the bit patterns, so only the bits matter and not the float value.
TEST_F(FrameworkTest, RandomDependsOnlyOnTheBits) {
    const std::vector<float> inputs = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, -0.0f, 0.5f, 1e-30f, 123.25f};
    cl_mem in = buffer(inputs.data(), inputs.size() * 4);
    cl_mem out = buffer(nullptr, inputs.size() * 4);
    run("test_random", inputs.size() / 4, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, inputs.size());
    // Row 0 is all +0.0, whose bits are zero. host_hash(0) is 0, and the float-construct test
    // below maps 0 to 0.0.
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[4], 0.5736618f);
    for (std::size_t i = 0; i < inputs.size(); i += 4) {
        const std::uint32_t x = bits_of(inputs[i]), y = bits_of(inputs[i + 1]), z = bits_of(inputs[i + 2]),
                            w = bits_of(inputs[i + 3]);
        EXPECT_EQ(values[i], host_float_construct(host_hash(x)));
        EXPECT_EQ(values[i + 1], host_float_construct(host_hash(x ^ host_hash(y))));
        EXPECT_EQ(values[i + 2], host_float_construct(host_hash(x ^ host_hash(y) ^ host_hash(z))));
        EXPECT_EQ(values[i + 3], host_float_construct(host_hash(x ^ host_hash(y) ^ host_hash(z) ^ host_hash(w))));
        // The result must lie in [0, 1) for every lane.
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(values[i + static_cast<std::size_t>(k)], 0.0f);
            EXPECT_LT(values[i + static_cast<std::size_t>(k)], 1.0f);
        }
    }
    // Row 2 begins with -0.0, which compares equal to +0.0 as a float but has different bits, so
    // it must hash to a different value.
    EXPECT_NE(values[8], values[0]) << "-0 and +0 differ in their bits";
}

// The expected values pin float_construct at the top of its range, where all-ones input stays just
// below one, at zero, and at two other bit patterns.
TEST_F(FrameworkTest, FloatConstructStaysBelowOne) {
    const std::vector<std::uint32_t> inputs = {0xFFFFFFFFu, 0u, 0x00400000u, 0x3F800000u};
    cl_mem in = buffer(inputs.data(), inputs.size() * 4);
    cl_mem out = buffer(nullptr, inputs.size() * 4);
    run("test_float_construct", inputs.size(), {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, inputs.size());
    EXPECT_EQ(values[0], 0.99999988f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[2], 0.5f);
    EXPECT_EQ(values[3], 0.0f);
}

// Each input gives six results, one per call shape in test_transfers, checked against host
// formulas. For x = 9 the third result is exp2(17) = 131072, so the relative bound 1e-4 allows
// about 13. The fourth result is the inverse of that forward curve.
TEST_F(FrameworkTest, LinearLogAndPow) {
    const std::vector<float> inputs = {0.25f, 1.0f, 4.0f, 9.0f};
    cl_mem in = buffer(inputs.data(), inputs.size() * 4);
    // Six floats per input, matching the kernel's i * 6 layout.
    cl_mem out = buffer(nullptr, inputs.size() * 6 * 4);
    run("test_transfers", inputs.size(), {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, inputs.size() * 6);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        const float x = inputs[i];
        const float* v = &values[i * 6];
        EXPECT_EQ(v[0], x) << "slope 0 leaves the value";
        EXPECT_NEAR(v[1], std::sqrt(x), 1e-5f * std::sqrt(x));
        EXPECT_NEAR(v[2], std::exp2(2.0f * x - 1.0f), 1e-4f * std::exp2(2.0f * x - 1.0f));
        EXPECT_NEAR(v[3], (std::log2(x) + 1.0f) / 2.0f, 1e-5f);
        EXPECT_EQ(v[4], x) << "KRVL_None leaves the value";
        EXPECT_EQ(v[5], x) << "opacity 0 keeps the input";
    }
}

// A two-texel 1D curve, each texel holding four channels. read_image samples each channel of c at
// its own normalised x: red at 0.25 is texel 0's red (0), green at 0.75 is texel 1's green (11),
// blue at 0.5 falls halfway between 20 and 21 (20.5), and alpha is passed through.
TEST_F(FrameworkTest, CurveReadKeepsAlpha) {
    TextureDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.type = TextureDesc::Type::texture_1d;
    const std::vector<float> curve = {0.0f, 10.0f, 20.0f, 30.0f, 1.0f, 11.0f, 21.0f, 31.0f};
    // The holder uses the suite's texture storage, so get_memory gives whichever object the
    // read_texture1d argument expects in this build.
    const auto texture = TextureHolder::Make(queue(), desc, curve.data());
    const cl_float4 c = {{0.25f, 0.75f, 0.5f, 0.625f}};
    cl_mem image = static_cast<cl_mem>(texture->get_memory());
    cl_mem out = buffer(nullptr, 16);
    run("test_curve", 1, {{sizeof(cl_mem), &image}, {sizeof(c), &c}, {sizeof(cl_mem), &out}});
    const auto value = read<float>(out, 4);
    // Normalised x on a two-texel image: 0.25 is the first texel's centre, 0.75 the second's.
    EXPECT_NEAR(value[0], 0.0f, 1e-6f);
    EXPECT_NEAR(value[1], 11.0f, 1e-6f);
    EXPECT_NEAR(value[2], 20.5f, 1e-4f);
    EXPECT_EQ(value[3], 0.625f);
}

// Each int4 row is (gid.xy, size.zw). The expected values fit gid / (size - 1): (4, 2) in 5 x 3
// gives (1, 1), and (2, 0) in 5 x 1 gives (0.5, 0). A one-texel dimension gives 0 rather than a
// division by zero.
TEST_F(FrameworkTest, TexelCoordsAreCornerAligned) {
    const std::vector<std::int32_t> inputs = {0, 0, 5, 3, 4, 2, 5, 3, 2, 0, 5, 1, 0, 0, 1, 1};
    cl_mem in = buffer(inputs.data(), inputs.size() * 4);
    // One float2 (8 bytes) for each of the four rows.
    cl_mem out = buffer(nullptr, inputs.size() / 4 * 8);
    run("test_texel_coords", inputs.size() / 4, {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto values = read<float>(out, inputs.size() / 2);
    EXPECT_EQ(values, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f}))
        << "first, last, middle texel; a dimension of one texel gives 0";
}

// The plane is 3 x 2, row-major. (2, 1) reads index 2 + 1 * 3 = 5, which holds 6. Negative
// coordinates and (0, 2), which is index 6 and past the end, read 0.
TEST_F(FrameworkTest, ReadChannelIsZeroOutsideTheBuffer) {
    const std::vector<float> plane = {1, 2, 3, 4, 5, 6};
    const cl_int2 size = {{3, 2}};
    const std::vector<std::int32_t> gids = {0, 0, 2, 1, -1, 0, 3, 0, 0, 2, 0, -1};
    // Named buffer_in because buffer is the fixture's helper and cannot be shadowed here.
    cl_mem buffer_in = buffer(plane.data(), plane.size() * 4);
    cl_mem gid_in = buffer(gids.data(), gids.size() * 4);
    cl_mem out = buffer(nullptr, gids.size() / 2 * 4);
    run("test_read_channel", gids.size() / 2,
        {{sizeof(cl_mem), &buffer_in}, {sizeof(size), &size}, {sizeof(cl_mem), &gid_in}, {sizeof(cl_mem), &out}});
    EXPECT_EQ(read<float>(out, gids.size() / 2), (std::vector<float>{1, 6, 0, 4, 0, 0}))
        << "(3, 0) lies past the row but inside the buffer: it reads the next row's first value";
}

// The matrix multiplies by rows: (1, 2, 3)·(1, 2, 3) = 14, the middle row gives 2, and (-1, 0,
// 2)·(1, 2, 3) = 5. fracf(-1.25) is 0.75, which fits x - floor(x). lerp(2, 4, 0.25) is 2.5. The
// compress values fit v * 2 + 0.5 for v = 1 and 2.
TEST_F(FrameworkTest, MatrixAndScalarHelpers) {
    cl_mem out = buffer(nullptr, 32);
    run("test_matrix", 1, {{sizeof(cl_mem), &out}});
    const auto values = read<float>(out, 8);
    EXPECT_EQ(values[0], 14.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 5.0f);
    // Luminance of white is only checked to be close to one.
    EXPECT_NEAR(values[3], 1.0f, 1e-6f);
    EXPECT_EQ(values[4], 0.75f);
    EXPECT_EQ(values[5], 2.5f);
    EXPECT_EQ(values[6], 2.5f);
    EXPECT_EQ(values[7], 4.5f);
}

// The argument-table check of the kernel classes, on landed kernels whose tables are known.
TEST_F(FrameworkTest, ArgumentTablesReadFromTheProgram) {
    // The first expect_arguments call builds or retains the image-form program. Argument names are
    // checked only where a row gives one, here for kernel_blend.
    expect_arguments("kernel_blend", {{"read_only image2d_t", "source"},
                                      {"write_only image2d_t", "destination"},
                                      {"read_only image2d_t", "overlay"},
                                      {"uint", "has_mask"},
                                      {"float", "opacity"},
                                      {"int", "mode"},
                                      {"int", "int_mode"},
                                      {"read_only image2d_t", "mask"}});
    // Rows without names check types only. Struct, vector and enum type names are kept unchanged
    // in the buffer form, while image3d_t becomes a 3D texture record.
    expect_arguments("kernel_stream_transform_ext",
                     {{"read_only image2d_t"}, {"write_only image2d_t"}, {"read_only image3d_t"},
                      {"KRVL_GammaParameters"}, {"KRVL_LogParameters"}, {"float16"}, {"float16"},
                      {"KRVL_TransformDirection"}, {"uint"}, {"uint"}, {"float"}});
    // The buffer form rewrites only the read_write image. "global float*" is already a pointer
    // type and stays as it is.
    expect_arguments("one_channel_to_image", {{"read_write image2d_t"}, {"global float*"}, {"int"}, {"int"}, {"int"},
                                              {"float"}, {"float"}, {"uint"}, {"int"}, {"int"}});
}

} // namespace
} // namespace korvell
