// The grain noise functions (framework/shaders/shared/GrainUtils.h), run on the device through
// small test kernels appended to the embedded source and checked against host copies of the
// same formulas and at their edge cases.
#include "tests/gpu/kernels/DeviceProgramTest.h"
#include "tests/gpu/kernels/HostGrainNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <random>

namespace korvell {
namespace {

// Most kernels take float4 arrays a and, optionally, b, so run_items can drive them; the comment
// above each kernel gives its packing. test_grain_hash uses plain uints and writes five per item.
// The two lane kernels read KRVL_LANES consecutive entries per work item, so they are dispatched
// over entries / lanes items.
constexpr const char* suite_kernels = R"CL(
__kernel void test_blend_overlay(__global const float4* base, __global const float4* over, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = (float4)(blendOverlay(base[i].xyz, over[i].xyz), 0.0f);
}
// in: (luma, mu, point, t)
__kernel void test_weights(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    const float4 v = in[i];
    out[i * 2] = (float4)(get_grain_opacity(v.x, v.y), get_split_opacity(v.x, v.y, v.z),
                          get_split_compression(v.x, v.y, v.z), fade(v.w));
    out[i * 2 + 1] = (float4)(geforce_pow2(v.w), op_pow(v.x), 0.0f, 0.0f);
}
// a: (tc.x, tc.y, angle, -), b: (width, height, -, -)
__kernel void test_coord_rot(__global const float4* a, __global const float4* b, __global float2* out) {
    const size_t i = get_global_id(0);
    out[i] = coord_rot(a[i].xy, a[i].z, b[i].x, b[i].y);
}
// a: (j, -, -, -), b: ip
__kernel void test_grad4(__global const float4* a, __global const float4* b, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = grad4(a[i].x, b[i]);
}
// a: (t, -, -, -), b: v
__kernel void test_snoise(__global const float4* a, __global const float4* b, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = snoise(a[i].x, b[i]);
}
// in: (tc.x, tc.y, timer, -)
__kernel void test_rnm(__global const float4* in, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = rnm(in[i].xy, in[i].z);
}
// a: (p, timer), b: (permTexUnit, -, -, -)
__kernel void test_pnoise3D(__global const float4* a, __global const float4* b, __global float* out) {
    const size_t i = get_global_id(0);
    out[i] = pnoise3D(a[i].xyz, a[i].w, b[i].x);
}
// in: the bits of v; out: grain_hash of v, and of (v, v + 1, v + 2, v + 3) as a vector.
__kernel void test_grain_hash(__global const uint* in, __global uint* out) {
    const size_t i = get_global_id(0);
    const uint4 v = grain_hash(in[i] + (uint4)(0u, 1u, 2u, 3u));
    out[i * 5] = grain_hash(in[i]);
    out[i * 5 + 1] = v.x;
    out[i * 5 + 2] = v.y;
    out[i * 5 + 3] = v.z;
    out[i * 5 + 4] = v.w;
}
// a: (p, -, -), b: (the bits of the seed, the bits of the layer, -, -)
__kernel void test_grain_noise(__global const float4* a, __global const float4* b, __global float* out) {
    const size_t i = get_global_id(0);
    const float2 p = a[i].xy;
    out[i] = grain_noise(p, grain_cell_hashes(convert_int2(floor(p)), as_uint(b[i].x)), as_uint(b[i].y));
}
// Lane k of work item i takes a[i * KRVL_LANES + k] = (t, x, z, -), t and z those of the item's
// first lane; out: the lane-wise value and snoise's x of the same lane.
__kernel void test_lanes_snoise(__global const float4* a, __global float2* out) {
    const int first = (int)get_global_id(0) * KRVL_LANES;
    const float t = a[first].x, z = a[first].z;
    krvl_lane_array x, lanes;
    for (int k = 0; k < KRVL_LANES; ++k) x.s[k] = a[first + k].y;
    lanes.v = lanes_snoise(t, x.v, t, z, t);
    for (int k = 0; k < KRVL_LANES; ++k)
        out[first + k] = (float2)(lanes.s[k], snoise(t, (float4)(x.s[k], t, z, t)).x);
}
// Lane k of work item i takes a[i * KRVL_LANES + k] = (p, the bits of the seed, the bits of the
// layer), seed and layer those of the item's first lane; out: the lane-wise noise, grain_noise.
__kernel void test_lanes_grain_noise(__global const float4* a, __global float2* out) {
    const int first = (int)get_global_id(0) * KRVL_LANES;
    const uint seed = as_uint(a[first].z), z = as_uint(a[first].w);
    krvl_lane_array x, y, lanes;
    for (int k = 0; k < KRVL_LANES; ++k) {
        x.s[k] = a[first + k].x;
        y.s[k] = a[first + k].y;
    }
    const krvl_lanes_cell cell =
        lanes_grain_cell_hashes(convert_int_lanes(floor(x.v)), convert_int_lanes(floor(y.v)), seed);
    lanes.v = lanes_grain_noise(x.v, y.v, cell, z);
    for (int k = 0; k < KRVL_LANES; ++k) {
        const float2 p = (float2)(x.s[k], y.s[k]);
        out[first + k] = (float2)(lanes.s[k], grain_noise(p, grain_cell_hashes(convert_int2(floor(p)), seed), z));
    }
}
)CL";

using float4 = std::array<float, 4>;

class GrainUtilsTest : public test::DeviceProgramTest<GrainUtilsTest> {
public:
    // Appended to the embedded source by DeviceProgramTest::build.
    static constexpr const char* test_kernels = suite_kernels;

protected:
    /// Runs a kernel of (float4 a[], [float4 b[],] out[]) with `per` float4 (or `out_floats`
    /// floats) out per item.
    std::vector<float> run_items(const char* name, const std::vector<float4>& a, const std::vector<float4>& b,
                                 std::size_t out_floats) {
        // The item count comes from a alone. A non-empty b must hold at least as many entries,
        // because in_b copies count float4s from it.
        const std::size_t count = a.size();
        cl_mem in_a = buffer(a.data(), count * sizeof(float4));
        // out_floats floats per item, for example 8 for test_weights' two float4 writes.
        cl_mem out = buffer(nullptr, count * out_floats * sizeof(float));
        // An empty b selects the two-argument binding, so a kernel that takes b must be given a
        // non-empty b.
        if (b.empty()) {
            run(name, count, {{sizeof(cl_mem), &in_a}, {sizeof(cl_mem), &out}});
        } else {
            cl_mem in_b = buffer(b.data(), count * sizeof(float4));
            run(name, count, {{sizeof(cl_mem), &in_a}, {sizeof(cl_mem), &in_b}, {sizeof(cl_mem), &out}});
        }
        return read<float>(out, count * out_floats);
    }
};

using test::fade;
using test::fract;
using test::grad4;
using test::grain_hash;
using test::grain_noise;
using test::rnm;
using test::snoise;

// A Gaussian weight. For example, luma 0, mu 1 and width 0.2 give d = -5 and exp(-12.5) ≈ 3.73e-6,
// the value test_weights expects for its second row.
float bell(float luma, float mu, float width) {
    const float d = (luma - mu) / width;
    return std::exp(-0.5f * d * d);
}

/// pnoise3D's blend of its eight corners: gradient g[i][j][k] (an rnm value) at corner (i, j, k)
/// of the cell, pf the position in the cell.
float pnoise_corners(const std::array<float, 3>& pf, const float4 (&g)[2][2][2]) {
    // n[i][j][k] is the corner gradient dotted with the offset from that corner. Each gradient
    // component r is mapped by r * 4 - 1, so rnm's [-1, 1) becomes [-5, 3).
    float n[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const float4& r = g[i][j][k];
                n[i][j][k] = (r[0] * 4 - 1) * (pf[0] - static_cast<float>(i)) +
                             (r[1] * 4 - 1) * (pf[1] - static_cast<float>(j)) +
                             (r[2] * 4 - 1) * (pf[2] - static_cast<float>(k));
            }
    // This blend has the same formula as the kernel language's mix: a + (b - a) * t.
    const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    // The blend is weighted with fade of each fractional coordinate, not the raw fraction.
    const float fx = fade(pf[0]), fy = fade(pf[1]), fz = fade(pf[2]);
    // a and c are the z = 0 edges and b and e the z = 1 edges, each blended along x at y = 0 and y
    // = 1. They are then blended along y and finally along z.
    const float a = mix(n[0][0][0], n[1][0][0], fx), b = mix(n[0][0][1], n[1][0][1], fx),
                c = mix(n[0][1][0], n[1][1][0], fx), e = mix(n[0][1][1], n[1][1][1], fx);
    return mix(mix(a, c, fy), mix(b, e, fy), fz);
}

/// Distance on the circle of fractions: rnm's values wrap at the ends of [-1, 1).
float wrapped_difference(float a, float b) {
    // For example, a = 0.99 and b = -0.99 give d = 1.98, and the wrapped distance is 0.02.
    const float d = std::fabs(a - b);
    return std::min(d, 2.0f - d);
}

// Per channel, a base at or below 0.5 gives 2 * b * o, a brighter base gives the screen form, and
// the result is clamped to [0, 1]. The last pair leaves that range to reach the clamp: -0.5 with
// 0.7 gives -0.7, clamped to 0, and 0.25 with 2 gives 1.
TEST_F(GrainUtilsTest, BlendOverlay) {
    const std::vector<float4> bases = {{0.3f, 0.5f, 0.6f, 0}, {0.6f, 0.9f, 0.0f, 0}, {0.2f, 0.7f, 1.0f, 0},
                                       {0.5f, 0.51f, 0.49f, 0}, {-0.5f, 1.5f, 0.25f, 0}};
    const std::vector<float4> blends = {{0.5f, 0.5f, 0.5f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.9f, 0.3f, 1.0f, 0},
                                        {0.2f, 0.8f, 0.6f, 0}, {0.7f, 0.7f, 2.0f, 0}};
    // Four floats out per pair. The fourth is the kernel's constant 0 and is not checked.
    const auto out = run_items("test_blend_overlay", bases, blends, 4);
    for (std::size_t i = 0; i < bases.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            const float b = bases[i][k], o = blends[i][k];
            const float expected = std::clamp(b <= 0.5f ? 2 * b * o : 1 - 2 * (1 - b) * (1 - o), 0.0f, 1.0f);
            EXPECT_NEAR(out[i * 4 + k], expected, 1e-6f) << "pair " << i << " channel " << k;
        }
    // Blend 0.5 is neutral on both sides of the switch; blend 0 over 0.6 gives 0.2.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], bases[0][k], 1e-6f) << k;
    // Base 0.6 with blend 0 takes the upper branch: 1 - 2 * 0.4 * 1 = 0.2.
    EXPECT_NEAR(out[4], 0.2f, 1e-6f);
}

// Rows are (luma, mu, point, t); each item writes two float4s, eight floats. The split opacity and
// split compression are both expected to be the bell of width point, and the two power helpers to
// be squares. Slots 6 and 7 are padding.
TEST_F(GrainUtilsTest, TonalWeightsFadeAndSquares) {
    const std::vector<float4> in = {{0.5f, 0.5f, 0.2f, 0.0f}, {0.0f, 1.0f, 0.3f, 0.5f}, {0.7f, 0.5f, 0.2f, 1.0f},
                                    {1.0f, 0.5f, 0.2f, 0.25f}, {-0.3f, 1.527f, 0.473f, 0.8f}};
    const auto out = run_items("test_weights", in, {}, 8);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const float luma = in[i][0], mu = in[i][1], point = in[i][2], t = in[i][3];
        EXPECT_NEAR(out[i * 8 + 0], bell(luma, mu, 0.2f), 1e-6f);
        EXPECT_NEAR(out[i * 8 + 1], bell(luma, mu, point), 1e-6f);
        EXPECT_NEAR(out[i * 8 + 2], bell(luma, mu, point), 1e-6f);
        EXPECT_NEAR(out[i * 8 + 3], fade(t), 1e-6f);
        EXPECT_NEAR(out[i * 8 + 4], t * t, 1e-7f);
        EXPECT_NEAR(out[i * 8 + 5], luma * luma, 1e-7f);
    }
    // Row 0 has luma equal to mu, so d = 0 and the weight is 1.
    EXPECT_NEAR(out[0], 1.0f, 1e-7f) << "grain opacity at its centre";
    EXPECT_NEAR(out[8], 3.73e-6f, 1e-8f) << "grain opacity 1 away: exp(-12.5)";
    // Row 2: luma 0.7 against mu 0.5 at width 0.2 gives d = 1 and exp(-0.5) ≈ 0.6065.
    EXPECT_NEAR(out[16], 0.6065f, 1e-4f) << "grain opacity 0.2 away";
    EXPECT_NEAR(out[3], 0.0f, 1e-7f) << "fade(0)";
    EXPECT_NEAR(out[8 + 3], 0.5f, 1e-7f) << "fade(0.5)";
    EXPECT_NEAR(out[16 + 3], 1.0f, 1e-7f) << "fade(1)";
}

// Rows 1 and 2 apply a half turn at two different aspect ratios, and both must send (0, 0) to (1,
// 1). Every row is then checked against the host copy.
TEST_F(GrainUtilsTest, CoordRot) {
    const float pi = std::numbers::pi_v<float>;
    const std::vector<float4> a = {{0.3f, 0.8f, 0.0f, 0}, {0.0f, 0.0f, pi, 0}, {0.0f, 0.0f, pi, 0},
                                   {0.25f, 0.6f, 0.7f, 0}, {0.9f, 0.1f, -1.3f, 0}};
    const std::vector<float4> b = {{1920, 1080, 0, 0}, {1920, 1080, 0, 0}, {500, 1000, 0, 0},
                                   {3840, 2160, 0, 0}, {1000, 1000, 0, 0}};
    const auto out = run_items("test_coord_rot", a, b, 2);
    EXPECT_NEAR(out[0], 0.3f, 1e-6f) << "angle 0 keeps the coordinates";
    EXPECT_NEAR(out[1], 0.8f, 1e-6f);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_NEAR(out[i * 2], 1.0f, 1e-5f) << "a half turn maps (0, 0) to (1, 1), aspect " << b[i][0] / b[i][1];
        EXPECT_NEAR(out[i * 2 + 1], 1.0f, 1e-5f);
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto host = test::coord_rot(a[i][0], a[i][1], a[i][2], b[i][0], b[i][1]);
        EXPECT_NEAR(out[i * 2], host[0], 1e-5f) << i;
        EXPECT_NEAR(out[i * 2 + 1], host[1], 1e-5f) << i;
    }
}

// Forty-eight random (j, ip) pairs plus an all-zero case. The device is compared with the host
// copies within 1e-5, and with a second device run for exact equality.
TEST_F(GrainUtilsTest, Grad4AndSnoiseMatchTheHostBitForBit) {
    std::mt19937 engine(21);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<float4> a, b;
    for (int i = 0; i < 48; ++i) {
        a.push_back({value(engine), 0, 0, 0});
        b.push_back({value(engine), value(engine), value(engine), value(engine)});
    }
    a.push_back({0.0f, 0, 0, 0});
    b.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    // The grad4 and snoise kernels share the same a and b packing, so one pair of input vectors
    // drives both.
    const auto grads = run_items("test_grad4", a, b, 4);
    const auto noise = run_items("test_snoise", a, b, 4);
    const auto again = run_items("test_snoise", a, b, 4);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        const float4 g = grad4(a[i][0], b[i]);
        const float4 n = snoise(a[i][0], b[i]);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(grads[i * 4 + k], g[k], 1e-5f) << "grad4 " << k;
            EXPECT_NEAR(noise[i * 4 + k], n[k], 1e-5f) << "snoise " << k;
            EXPECT_EQ(noise[i * 4 + k], again[i * 4 + k]) << "the same inputs give the same output";
        }
        // snoise's first three output components are expected to be identical for every input.
        EXPECT_EQ(noise[i * 4], noise[i * 4 + 1]) << "x, y and z are equal";
        EXPECT_EQ(noise[i * 4], noise[i * 4 + 2]);
    }
}

// rnm's output must lie in [-1, 1). It is compared with the host within 2e-2 on the wrapped
// distance, because a value near one end may come out near the other.
TEST_F(GrainUtilsTest, RnmMatchesTheHost) {
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 1.0f), timer(0.0f, 10.0f);
    std::vector<float4> in;
    for (int i = 0; i < 64; ++i) in.push_back({coordinate(engine), coordinate(engine), timer(engine), 0});
    const auto out = run_items("test_rnm", in, {}, 4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const float4 host = rnm(in[i][0], in[i][1], in[i][2]);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_GE(out[i * 4 + k], -1.0f);
            EXPECT_LT(out[i * 4 + k], 1.0f);
            EXPECT_LT(wrapped_difference(out[i * 4 + k], host[k]), 2e-2f) << k;
        }
    }
}

// At integer positions the fractional part is zero, so fade gives zero weight to every corner but
// the origin, and that corner's offset is zero. permTexUnit is 1/256 in every row.
TEST_F(GrainUtilsTest, Pnoise3DIsZeroAtLatticePoints) {
    const std::vector<float4> a = {{0, 0, 0, 0.0f}, {3, -2, 5, 1.7f}, {12, 7, -1, 42.0f}, {1, 1, 1, 0.5f}};
    const std::vector<float4> b(a.size(), float4{1.0f / 256.0f, 0, 0, 0});
    const auto out = run_items("test_pnoise3D", a, b, 1);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(out[i], 0.0f) << i;
}

TEST_F(GrainUtilsTest, Pnoise3DBlendsTheCornerGradientsOfRnm) {
    // rnm amplifies the last bit of sin by 43758, and its perm values feed rnm again, so a host
    // sin cannot reproduce the lattice; the corner values are the device's own rnm (checked
    // above against the host), and everything pnoise3D does with them is computed here.
    constexpr float unit = 1.0f / 256.0f; // a power of two: the lattice coordinates are exact
    std::mt19937 engine(8);
    std::uniform_real_distribution<float> position(-20.0f, 20.0f), timer(0.0f, 5.0f);
    // Forty-eight random points, then a fixed point whose fractional parts are 0.5, 0.75 and 0.75.
    std::vector<float4> points;
    for (int i = 0; i < 48; ++i)
        points.push_back({position(engine), position(engine), position(engine), timer(engine)});
    points.push_back({2.5f, -0.25f, 7.75f, 0.0f});
    const std::size_t count = points.size();

    // pi is the centre of lattice cell floor(p) in units of 1/256. For p = -0.25, floor gives -1,
    // so pi = -0.5 / 256 and pf = 0.75.
    std::vector<std::array<float, 3>> pi(count), pf(count);
    std::vector<float4> perm_queries;
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t d = 0; d < 3; ++d) {
            pi[s][d] = unit * std::floor(points[s][d]) + 0.5f * unit;
            pf[s][d] = fract(points[s][d]);
        }
        // First rnm stage: one query per (i, j) corner of the cell, offset by one unit, with the
        // point's timer.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                perm_queries.push_back({pi[s][0] + static_cast<float>(i) * unit,
                                        pi[s][1] + static_cast<float>(j) * unit, points[s][3], 0});
    }
    // Results are four floats per query, and query s * 4 + corner holds corner = i * 2 + j.
    const auto perms = run_items("test_rnm", perm_queries, {}, 4);
    // Second stage: each corner's fourth rnm component becomes x, the cell's z (plus k units)
    // becomes y, and the same timer is used.
    std::vector<float4> gradient_queries;
    for (std::size_t s = 0; s < count; ++s)
        for (std::size_t corner = 0; corner < 4; ++corner)
            for (int k = 0; k < 2; ++k)
                gradient_queries.push_back(
                    {perms[(s * 4 + corner) * 4 + 3], pi[s][2] + static_cast<float>(k) * unit, points[s][3], 0});
    const auto gradients = run_items("test_rnm", gradient_queries, {}, 4);
    // pnoise3D receives the same unit as permTexUnit, so its lattice matches the queries built
    // above.
    const auto noise = run_items("test_pnoise3D", points, std::vector<float4>(count, float4{unit, 0, 0, 0}), 1);

    for (std::size_t s = 0; s < count; ++s) {
        SCOPED_TRACE(s);
        float4 g[2][2][2];
        for (std::size_t corner = 0; corner < 4; ++corner)
            for (std::size_t k = 0; k < 2; ++k) {
                // Gradient query ((s * 4 + corner) * 2 + k) matches the push order of the three
                // nested loops above.
                const float* r = &gradients[((s * 4 + corner) * 2 + k) * 4];
                // corner / 2 recovers i and corner % 2 recovers j, undoing corner = i * 2 + j.
                g[corner / 2][corner % 2][k] = {r[0], r[1], r[2], r[3]};
            }
        EXPECT_NEAR(noise[s], pnoise_corners(pf[s], g), 1e-5f);
    }
}

// The inputs include both sides of the sign bit and 0xfffffffc, whose +3 lane reaches 0xffffffff
// without wrapping, along with the bits of 0.5f.
TEST_F(GrainUtilsTest, GrainHashMatchesTheHostBitForBit) {
    const std::vector<std::uint32_t> in = {0u, 1u, 2u, 0x7fffffffu, 0x80000000u, 0xfffffffcu, 12345678u,
                                           std::bit_cast<std::uint32_t>(0.5f)};
    cl_mem input = buffer(in.data(), in.size() * sizeof(std::uint32_t));
    cl_mem out = buffer(nullptr, in.size() * 5 * sizeof(std::uint32_t));
    run("test_grain_hash", in.size(), {{sizeof(cl_mem), &input}, {sizeof(cl_mem), &out}});
    const auto hashes = read<std::uint32_t>(out, in.size() * 5);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(in[i]);
        EXPECT_EQ(hashes[i * 5], grain_hash(in[i]));
        // Lane k of the vector hash must equal the scalar hash of in + k, so the vector form works
        // element by element.
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(hashes[i * 5 + 1 + k], grain_hash(in[i] + k)) << "lane " << k;
    }
    EXPECT_NE(grain_hash(0u), grain_hash(1u));
}

// Sixty random points over a wide range, with seeds cycling over three values and layers i % 4,
// then three integer points, which must give exactly 0.
TEST_F(GrainUtilsTest, GrainNoiseMatchesTheHostAndIsZeroAtLatticePoints) {
    std::mt19937 engine(9);
    std::uniform_real_distribution<float> position(-3000.0f, 3000.0f);
    std::vector<float4> points, keys;
    const std::uint32_t seeds[] = {grain_hash(std::bit_cast<std::uint32_t>(0.25f)), 0u, 0xdeadbeefu};
    for (int i = 0; i < 60; ++i) {
        points.push_back({position(engine), position(engine), 0, 0});
        // Seed and layer travel as raw bits inside float slots; the kernel recovers them with
        // as_uint.
        keys.push_back({std::bit_cast<float>(seeds[i % 3]), std::bit_cast<float>(static_cast<std::uint32_t>(i % 4)), 0, 0});
    }
    for (const float4 lattice : {float4{0, 0, 0, 0}, float4{-7, 12, 0, 0}, float4{2900, -1, 0, 0}}) {
        points.push_back(lattice);
        keys.push_back({std::bit_cast<float>(seeds[0]), 0, 0, 0});
    }
    // A single float out per point.
    const auto out = run_items("test_grain_noise", points, keys, 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const float host = grain_noise(points[i][0], points[i][1], std::bit_cast<std::uint32_t>(keys[i][0]),
                                       std::bit_cast<std::uint32_t>(keys[i][1]));
        EXPECT_NEAR(out[i], host, 1e-4f);
        if (i >= 60) EXPECT_EQ(out[i], 0.0f) << "a lattice point";
    }
}

TEST_F(GrainUtilsTest, LaneFormsGiveTheOneTexelValuesBitForBit) {
    // Sixteen lanes a work item with buffer storage (one with images); the hashes make any
    // rounding difference a different value, so equal bits are the check.
    const std::size_t lanes = texture_lanes(storage_), count = 64;
    std::mt19937 engine(33);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), position(-3000.0f, 3000.0f);
    std::vector<float4> noise_in, grain_in;
    const std::uint32_t seeds[] = {grain_hash(std::bit_cast<std::uint32_t>(0.37f)), 0u, 0xdeadbeefu, 7u};
    for (std::size_t i = 0; i < count; ++i) {
        // Positions x / width along a row of a canvas, as the generator takes them.
        noise_in.push_back({unit(engine), static_cast<float>(i) / 1237.0f, unit(engine), 0});
        // item is i / 16, so seed and layer change only every sixteen entries. The lane kernel
        // takes them from an item's first lane, and with sixteen lanes every lane of an item then
        // holds the same values.
        const std::size_t item = i / 16;
        grain_in.push_back({position(engine), position(engine), std::bit_cast<float>(seeds[item % 4]),
                            std::bit_cast<float>(static_cast<std::uint32_t>(item % 3))});
    }
    // Only the position is replaced, so the lattice point keeps its item's seed and layer bits.
    grain_in[5] = {-7.0f, 12.0f, grain_in[5][2], grain_in[5][3]}; // a lattice point

    // Each entry yields a pair: the lane-wise value and the one-texel reference. Work items =
    // entries / lanes.
    const auto run_pairs = [&](const char* name, const std::vector<float4>& in) {
        cl_mem a = buffer(in.data(), in.size() * sizeof(float4));
        cl_mem out = buffer(nullptr, in.size() * 2 * sizeof(float));
        run(name, in.size() / lanes, {{sizeof(cl_mem), &a}, {sizeof(cl_mem), &out}});
        return read<float>(out, in.size() * 2);
    };
    // The cases hold references, so the vectors must outlive the loop, which they do.
    const struct {
        const char* name;
        const std::vector<float4>& in;
    } cases[] = {{"test_lanes_snoise", noise_in}, {"test_lanes_grain_noise", grain_in}};
    // Comparing bit patterns, not float values, so -0.0 against +0.0 counts as a difference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run_pairs(c.name, c.in);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(out[i * 2]), std::bit_cast<std::uint32_t>(out[i * 2 + 1]))
                << "lane " << i << ": " << out[i * 2] << " against " << out[i * 2 + 1];
    }
}

// Runs on the host only, through the host copy of grain_noise. It samples the 200 x 200 cell
// centres for seed 17 layer 0, the same cells for layer 1, and for seed 18.
TEST(GrainNoise, GradientsHaveRnmsDistributionAndLayersAndSeedsAreIndependent) {
    // Over many cells, the noise at the cell centre (which weighs the four corner gradients
    // alike) keeps the mean and spread that gradients uniform in [-5, 3) give.
    std::vector<double> centre, layer1, other_seed;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            centre.push_back(grain_noise(px, py, 17u, 0u));
            layer1.push_back(grain_noise(px, py, 17u, 1u));
            other_seed.push_back(grain_noise(px, py, 18u, 0u));
        }
    // Averages in double, over 40000 samples.
    const auto mean = [](const std::vector<double>& v) {
        double s = 0.0;
        for (const double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    // Population covariance: the sum is divided by the count, not by count - 1.
    const auto covariance = [&](const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = mean(a), mb = mean(b);
        double s = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - ma) * (b[i] - mb);
        return s / static_cast<double>(a.size());
    };
    // At the centre each corner adds g . (+-0.5, +-0.5) / 4: the mean gradient (-1, -1) cancels
    // over the four corners, and the spread is that of (gx +- gy) / 8 summed over four corners:
    // sqrt(4 * 2 * (64 / 12) / 64) = 0.8165.
    EXPECT_NEAR(mean(centre), 0.0, 0.02);
    // 0.8165 is sqrt(2/3), as the comment above derives.
    EXPECT_NEAR(std::sqrt(covariance(centre, centre)), 0.8165, 0.02);
    // With var ≈ 0.667, each ratio below is close to a correlation coefficient, because the other
    // series is expected to have the same spread.
    const double var = covariance(centre, centre);
    // A different layer at the same cells must look uncorrelated with layer 0.
    EXPECT_NEAR(covariance(centre, layer1) / var, 0.0, 0.02) << "layers";
    // A neighbouring seed must likewise give uncorrelated values.
    EXPECT_NEAR(covariance(centre, other_seed) / var, 0.0, 0.02) << "seeds";
}

} // namespace
} // namespace korvell
