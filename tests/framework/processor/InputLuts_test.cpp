/*
 * Checks the embedded 65-point input LUT cubes in several ways: how their memory is laid out, that
 * their grey diagonals match known encodings, that they rise and stay in range, that an inverse
 * read followed by a forward read nearly cancels, and that a stream LUT cache uploads a cube
 * unchanged. The helpers entry, sample and forward_coordinate read cube memory straight from
 * input_lut on the CPU. That lets the round-trip test measure the error a frame would pick up.
 * Only the device test needs the GPU fixture and its queue.
 */
#include "framework/processor/InputLuts.h"

#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/luts/stream_lut_cache.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvell::processor {
namespace {

// Points per axis: every cube here has 65 × 65 × 65 texels of four floats each.
constexpr std::size_t n = 65;
using rgb = std::array<float, 3>;

// Red varies fastest, then green, then blue, with four floats per texel. So (r,g,b) = (1,0,0) is
// offset 4, (0,1,0) is 260 and (0,0,1) is 65 × 65 × 4 = 16900. There is no bounds check, so each
// index must be below n.
const float* entry(InputLut lut, std::size_t r, std::size_t g, std::size_t b) {
    return input_lut(lut).data.get() + ((b * n + g) * n + r) * 4;
}

// Walks the enum by position; index input_lut_count is one past the last LUT and is used below to
// probe the out-of-range result.
InputLut lut_at(std::size_t index) { return static_cast<InputLut>(index); }

/// Trilinear read at texel centres, as the stream kernel reads a cube: coordinate
/// clamp(v) x (n - 1) on each axis.
rgb sample(InputLut lut, const rgb& v) {
    std::array<std::size_t, 3> i0{};
    std::array<float, 3> f{};
    for (int k = 0; k < 3; ++k) {
        const float pos = std::clamp(v[k], 0.0f, 1.0f) * static_cast<float>(n - 1);
        // The lower index is capped at n - 2 so that the upper neighbour i0 + 1 is at most 64. At
        // v = 1, pos = 64 gives i0 = 63 and f = 1, putting all the weight on the last texel; at v
        // = 0.5, pos = 32 exactly and f = 0.
        i0[k] = std::min(static_cast<std::size_t>(pos), n - 2);
        f[k] = pos - static_cast<float>(i0[k]);
    }
    rgb out{};
    // Bit 0 of corner picks the red neighbour, bit 1 the green one and bit 2 the blue one. The
    // eight weights are products of f or 1 - f and sum to one; alpha is never read.
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
        const float* e = entry(lut, i0[0] + dr, i0[1] + dg, i0[2] + db);
        for (int c = 0; c < 3; ++c) out[c] += w * e[c];
    }
    return out;
}

/// A forward LUT covers -0.01 .. 1.009 of the working form (the stream kernel's rescale).
rgb forward_coordinate(const rgb& working) {
    rgb v{};
    // Maps working -0.01 to 0 and 1.009 to 1; a working value of 0.5 lands at 0.51 / 1.019 ≈
    // 0.5005.
    for (int c = 0; c < 3; ++c) v[c] = (working[c] + 0.01f) / 1.019f;
    return v;
}

TEST(InputLuts, EveryContainerHoldsAWholeCubeInOneBlock) {
    // Each container is four header floats followed by the cube, so one LUT's data starts 4 +
    // 274625 × 4 = 1098504 floats after the previous one's, which the adjacency check below relies
    // on.
    const std::size_t container_floats = 4 + n * n * n * 4;
    for (std::size_t i = 0; i < input_lut_count; ++i) {
        SCOPED_TRACE(i);
        const auto& lut = input_lut(lut_at(i));
        EXPECT_EQ(lut.enabled, 1u);
        EXPECT_EQ(lut.size, n);
        EXPECT_EQ(lut.channels, 4u);
        ASSERT_NE(lut.data, nullptr);
        EXPECT_GE(lut.length, n * n * n * 4);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lut.data.get()) % 16, 0u) << "aligned";
        // A use_count of zero means the shared_ptr has no control block, so dropping it frees
        // nothing and the storage stays with the module.
        EXPECT_EQ(lut.data.use_count(), 0) << "the module owns the data";
        if (i > 0) {
            EXPECT_EQ(lut.data.get() - input_lut(lut_at(i - 1)).data.get(), static_cast<std::ptrdiff_t>(container_floats));
        }
        // The header words sit just before the data.
        std::uint32_t header[4];
        std::memcpy(header, lut.data.get() - 4, sizeof header);
        EXPECT_EQ(header[0], 65u);
        EXPECT_EQ(header[1], 0u);
        EXPECT_EQ(header[2], 4u);
        EXPECT_EQ(header[3], 0u);
    }
    // Asking one past the last LUT yields a disabled entry with no data rather than failing.
    const auto& outside = input_lut(lut_at(input_lut_count));
    EXPECT_EQ(outside.enabled, 0u);
    EXPECT_EQ(outside.data, nullptr);
    EXPECT_EQ(no_lut().size, 0u);
    EXPECT_EQ(no_lut().length, 0u);
}

TEST(InputLuts, GreySamplesMatchTheirEncodings) {
    struct sample_case {
        const char* name;
        InputLut lut;
        float black, grey, white;
    };
    const sample_case cases[] = {
        {"ACEScct forward", InputLut::aces_cct_forward, 0.0939f, 0.4486f, 0.7846f},
        {"ACEScct inverse", InputLut::aces_cct_inverse, 0.0f, 0.6734f, 1.0f},
        {"DVR WG/Rec709 forward", InputLut::dvr_wg_rec709_forward, 0.0f, 0.5f, 1.0f},
        {"DVR WG/Rec709 inverse", InputLut::dvr_wg_rec709_inverse, 0.0f, 0.5f, 1.0f},
        {"DVR WG/Intermediate forward", InputLut::dvr_wg_intermediate_forward, 0.0f, 0.368f, 1.0f},
        {"DVR WG/Intermediate inverse", InputLut::dvr_wg_intermediate_inverse, 0.0f, 0.704f, 0.9969f},
        {"Cineon forward", InputLut::cineon_log_forward, 0.0f, 0.459f, 1.0f},
        {"Cineon inverse", InputLut::cineon_log_inverse, 0.0929f, 0.5249f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Diagonal indices 0, 32 and 64 are the grey texels at coordinates 0, 0.5 and 1. Every
        // colour channel must lie within 0.01 of the listed value, and alpha must be exactly 1.
        const std::pair<std::size_t, float> points[] = {{0, c.black}, {32, c.grey}, {64, c.white}};
        for (const auto& [index, expected] : points) {
            SCOPED_TRACE(index);
            const float* e = entry(c.lut, index, index, index);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], expected, 0.01f);
            EXPECT_EQ(e[3], 1.0f);
        }
    }
}

TEST(InputLuts, GreyRampsRiseAndStayInRange) {
    for (std::size_t i = 0; i < input_lut_count; ++i) {
        SCOPED_TRACE(i);
        // Along the grey diagonal each step must not fall below the one before, so equal
        // neighbours pass.
        for (std::size_t step = 1; step < n; ++step) {
            const float* previous = entry(lut_at(i), step - 1, step - 1, step - 1);
            const float* current = entry(lut_at(i), step, step, step);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(current[k], previous[k]) << "entry " << step;
                EXPECT_LE(current[k], 1.0f);
            }
        }
    }
    // Every entry of every LUT is clamped to [0, 1] with alpha 1.
    for (std::size_t i = 0; i < input_lut_count; ++i) {
        const auto& lut = input_lut(lut_at(i));
        // Scans all 65³ × 4 floats, alpha included, for the overall minimum and maximum.
        const auto [lowest, highest] = std::minmax_element(lut.data.get(), lut.data.get() + n * n * n * 4);
        EXPECT_GE(*lowest, 0.0f) << i;
        EXPECT_LE(*highest, 1.0f) << i;
    }
}

// The chains bring a frame in with the inverse LUT and take it back with the forward LUT; over
// the mid-range the two trilinear reads nearly cancel. The mid-range of each encoding is where
// its working value lies between about 0.04 and 0.96 (ACEScct 0.15 .. 0.65 is 0.006 .. 2.4
// linear; Intermediate 0.1 .. 0.75 is 0.02 .. 9.4). Largest errors, greys and mild colours:
// ACEScct 0.0012, DVR WG/Rec709 0.0002, DVR WG/Intermediate 0.0031 (a colour), Cineon 0.00001.
// Beyond, the display rendering's toe and shoulder squeeze many codes into few working values.
TEST(InputLuts, InverseThenForwardIsNearIdentityOverTheMidRange) {
    struct pair_case {
        const char* name;
        InputLut inverse, forward;
        float low, high, tolerance;
    };
    const pair_case pairs[] = {
        {"ACEScct", InputLut::aces_cct_inverse, InputLut::aces_cct_forward, 0.15f, 0.65f, 0.002f},
        {"DVR WG/Rec709", InputLut::dvr_wg_rec709_inverse, InputLut::dvr_wg_rec709_forward, 0.05f, 0.95f, 0.001f},
        {"DVR WG/Intermediate", InputLut::dvr_wg_intermediate_inverse, InputLut::dvr_wg_intermediate_forward, 0.1f,
         0.75f, 0.004f},
        {"Cineon", InputLut::cineon_log_inverse, InputLut::cineon_log_forward, 0.05f, 0.95f, 0.0001f},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        std::vector<rgb> inputs;
        // Builds twenty-one greys from low to high inclusive; for ACEScct the step is (0.65 -
        // 0.15) / 20 = 0.025.
        for (int i = 0; i <= 20; ++i) {
            const float grey = p.low + (p.high - p.low) * static_cast<float>(i) / 20.0f;
            inputs.push_back({grey, grey, grey});
        }
        // Mild colours around the middle, inside every gamut involved.
        const float middle = 0.5f * (p.low + p.high);
        // Three bases times three offsets add nine colours, so each pair checks thirty inputs in
        // all.
        for (const float base : {middle - 0.1f, middle, middle + 0.1f})
            for (const rgb& offset : {rgb{0.04f, 0.0f, -0.03f}, rgb{-0.03f, 0.03f, 0.0f}, rgb{0.0f, -0.02f, 0.04f}})
                inputs.push_back({base + offset[0], base + offset[1], base + offset[2]});

        float worst = 0.0f;
        for (const rgb& input : inputs) {
            // The inverse read takes the code value directly as its coordinate, and its working
            // result is rescaled before the forward read. worst keeps the largest per-channel
            // absolute difference over all inputs.
            const rgb back = sample(p.forward, forward_coordinate(sample(p.inverse, input)));
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(back[k] - input[k]));
        }
        EXPECT_LT(worst, p.tolerance);
        // Records the measured error as a test property, so it appears in the report even when the
        // test passes.
        RecordProperty(std::string(p.name) + " largest error", std::to_string(worst));
    }
}

// Fixture that supplies the queue() and download helpers the device test uses.
class InputLutsOnDevice : public test::GpuTest {};

TEST_F(InputLutsOnDevice, TheStreamLutCacheLoadsAnEmbeddedCube) {
    SpaceDescriptor space;
    space.id = "embedded_lut_test";
    space.transform_lut.is_identity = 0;
    space.transform_lut.forward = input_lut(InputLut::cineon_log_forward);
    space.transform_lut.inverse = input_lut(InputLut::cineon_log_inverse);
    stream_lut_cache cache;
    // With a last argument of 1, the cache builds the texture from the inverse cube, as the byte
    // comparison below shows. A null result stops the test before it is dereferenced.
    const auto lut = cache.get_lut(queue(), space, 1);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->get_lut_size(), n);
    const auto texels = test::download(lut->get_texture());
    ASSERT_EQ(texels.size(), n * n * n * 4);
    // The whole downloaded texture must equal the inverse cube's floats bit for bit, so the upload
    // neither resamples nor converts them.
    EXPECT_EQ(std::memcmp(texels.data(), space.transform_lut.inverse.data.get(), texels.size() * sizeof(float)), 0);
}

} // namespace
} // namespace korvell::processor
