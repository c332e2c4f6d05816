/*
 * Tests FastBlur in two ways: its static table builders are checked on the host against weights
 * rebuilt here, and its GPU output is compared with plain C++ passes. make_sample_table turns a
 * radius and a kind into folded pairs of weights and offsets plus a downscale factor; an unknown
 * kind throws. Each pair is read at plus and minus its offset, so the weights of one table sum to
 * one half. The GPU cases upload a texture, run process, download floats and compare them with
 * host_pass run along rows and then along columns. Other cases cover zero and invalid radii,
 * in-place use, set_radius and missing textures.
 */
#include "gpu/filters/FastBlur.h"

#include "gpu/textures/MemoryHolder.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

// Doubles the sum of the pair weights. A correct table gives 1 within 1e-5, because pair 0 carries
// only half of the centre tap.
float pair_sum(const FastBlur::SampleTable& table) {
    // Each pair is read on both sides of the centre.
    return 2.0f * std::accumulate(table.weights.begin(), table.weights.end(), 0.0f);
}

// Each case gives a radius, a kind, the expected pair count and the expected scale. The Gaussian
// cases trace a = radius / sqrt(2). Radius 24 gives a = 16.97, which stays at scale 1. Radius 30
// gives 21.21, which is halved once to 10.61 at scale 2. Radius 400 gives 282.8 / 32 = 8.84 at
// scale 32. Negative, NaN and infinite radii all end in the single copy pair.
TEST(FastBlurTable, SamplesScaleAndOffsetsForRadii) {
    struct table_case {
        const char* name;
        float radius;
        int kind;
        std::size_t samples;
        float scale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const table_case cases[] = {
        {"radius 0 copies", 0.0f, 0, 1, 1.0f},
        {"radius 10: 31 taps", 10.0f, 0, 8, 1.0f},
        {"radius 24 still one pass (a = 16.97)", 24.0f, 0, 17, 1.0f},
        {"radius 30 halves (a = 10.61)", 30.0f, 0, 11, 2.0f},
        {"radius 60 quarters", 60.0f, 0, 11, 4.0f},
        {"radius 400: a = 8.84 after five halvings", 400.0f, 0, 9, 32.0f},
        {"spline radius 3.5: s = 11, 27 taps", 3.5f, 1, 7, 1.0f},
        {"spline radius 2: Gaussian of radius 3a", 2.0f, 1, 5, 1.0f},
        {"spline radius 30: s = 43, 75 taps", 30.0f, 1, 19, 2.0f},
        {"negative radius is 0", -5.0f, 0, 1, 1.0f},
        {"NaN radius is 0", nan, 0, 1, 1.0f},
        {"infinite radius is 0", inf, 1, 1, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = FastBlur::make_sample_table(c.radius, c.kind);
        EXPECT_EQ(table.weights.size(), c.samples);
        EXPECT_EQ(table.offsets.size(), c.samples);
        EXPECT_EQ(table.scale, c.scale);
        EXPECT_NEAR(pair_sum(table), 1.0f, 1e-5f);
        // Every offset must lie in [2j, 2j + 1], since it is the weighted position between the two
        // taps it folds. Every weight must be finite, which matters most in the NaN and infinity
        // cases.
        for (std::size_t j = 0; j < table.offsets.size(); ++j) {
            // Pair j folds taps 2j and 2j + 1 (of the half table): its offset lies between them.
            EXPECT_GE(table.offsets[j], 2.0f * static_cast<float>(j)) << j;
            EXPECT_LE(table.offsets[j], 2.0f * static_cast<float>(j) + 1.0f) << j;
            EXPECT_TRUE(std::isfinite(table.weights[j])) << j;
        }
    }
}

TEST(FastBlurTable, FoldingKeepsTheTapsOfTheBase) {
    // Radius 10: 31 Gaussian taps, sigma 2a / 3. Unfolding pair j gives back the weights of the
    // half table at 2j and 2j + 1.
    const float a = 10.0f / std::sqrt(2.0f);
    std::vector<float> base;
    FastBlur::make_gaussian_blur_weights(base, 31, 2.0f * a / 3.0f);
    const auto table = FastBlur::make_sample_table(10.0f, 0);
    ASSERT_EQ(table.weights.size(), 8u);
    for (std::size_t j = 0; j < 8; ++j) {
        // The centre of the 31 taps is base[15]. For j = 0 that centre is halved, because the pair
        // is read on both sides. Otherwise pair j takes half-table taps 15 - 2j and 15 - 2j - 1,
        // counting outward from the centre.
        const float h0 = j == 0 ? base[15] * 0.5f : base[15 - 2 * j];
        const float h1 = base[15 - 2 * j - 1];
        SCOPED_TRACE(j);
        EXPECT_NEAR(table.weights[j], h0 + h1, 1e-7f);
        // The folded offset is 2j plus the outer tap's share, h1 / (h0 + h1), so one bilinear read
        // there returns h0 and h1 in the right proportion.
        EXPECT_NEAR(table.offsets[j], 2.0f * static_cast<float>(j) + h1 / (h0 + h1), 1e-5f);
    }
    EXPECT_GT(table.offsets[0], 0.0f);
    EXPECT_LT(table.offsets[0], 1.0f);
}

TEST(FastBlurTable, GaussianWeights) {
    // The vector starts with a stray 9, which shows that the builder replaces old contents. The
    // expected weights are exp(-d^2 / 2) for d = -2..2 (sigma 1), divided by their sum.
    std::vector<float> weights{9.0f};
    FastBlur::make_gaussian_blur_weights(weights, 5, 1.0f);
    const float e1 = std::exp(-0.5f), e2 = std::exp(-2.0f), sum = 1.0f + 2.0f * e1 + 2.0f * e2;
    const float expected[] = {e2 / sum, e1 / sum, 1.0f / sum, e1 / sum, e2 / sum};
    ASSERT_EQ(weights.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(weights[i], expected[i], 1e-6f) << i;

    // A count of 0 must leave an empty vector.
    FastBlur::make_gaussian_blur_weights(weights, 0, 1.0f);
    EXPECT_TRUE(weights.empty());
    // A vanishing sigma puts everything on the centre instead of dividing by zero.
    FastBlur::make_gaussian_blur_weights(weights, 3, 0.0f);
    EXPECT_EQ(weights, (std::vector<float>{0.0f, 1.0f, 0.0f}));
}

// Rebuilds the spline for s = 11 at d = -13..13 with e = d / 11. The pieces are 4/3 - e^2 for |e|
// <= 0.5, (|e| - 1.5)^2 / 2 below 1.5, and 0 beyond.
TEST(FastBlurTable, SplineWeightsFollowTheirPieces) {
    std::vector<float> weights;
    FastBlur::make_spline_blur_weights(weights, 11.0f);
    ASSERT_EQ(weights.size(), 27u);
    std::vector<float> raw;
    for (int d = -13; d <= 13; ++d) {
        const float e = static_cast<float>(d) / 11.0f;
        const float ae = std::fabs(e);
        raw.push_back(ae <= 0.5f ? 1.3333334f - e * e : ae < 1.5f ? (ae - 1.5f) * (ae - 1.5f) * 0.5f : 0.0f);
    }
    // Normalising by this sum gives the expected weights. At d = 5 and 6 (e about 0.45 and 0.55)
    // the raw values are about 1.127 and 0.456, so the ratio checked below is about 2.47.
    const float sum = std::accumulate(raw.begin(), raw.end(), 0.0f);
    for (std::size_t i = 0; i < 27; ++i) EXPECT_NEAR(weights[i], raw[i] / sum, 1e-6f) << i;
    // The curve steps down at |e| = 0.5: 1.0833 inside against 0.5 outside.
    EXPECT_GT(weights[13 + 5] / weights[13 + 6], 2.0f);

    // s = 0 must give the single centre weight 1.
    FastBlur::make_spline_blur_weights(weights, 0.0f);
    EXPECT_EQ(weights, std::vector<float>{1.0f});
}

TEST(FastBlurTable, UnknownWeightsKindThrows) {
    EXPECT_THROW(FastBlur::make_sample_table(3.0f, 2), std::invalid_argument);
}

// Fills all four channels of every texel with uniform values in [0, 1) from a fixed seed, so each
// test's image can be reproduced.
HostImage noise_image(int width, int height, unsigned seed) {
    HostImage image{width, height, std::vector<float>(static_cast<std::size_t>(width * height * 4))};
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : image.pixels) v = value(engine);
    return image;
}

/// One pass of kernel_convolve2_line in plain C++, rounded to half floats when `to_half`.
HostImage host_pass(const HostImage& in, const FastBlur::SampleTable& table, int dx, int dy, bool to_half) {
    HostImage out{in.width, in.height, std::vector<float>(in.pixels.size())};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            test::rgba sum{};
            // For each pair, the output adds the weight times the sum of two bilinear reads, at
            // +offset and -offset along (dx, dy). (dx, dy) is (1, 0) for the row pass and (0, 1)
            // for the column pass.
            for (std::size_t i = 0; i < table.weights.size(); ++i) {
                const float ox = static_cast<float>(dx) * table.offsets[i], oy = static_cast<float>(dy) * table.offsets[i];
                // A read whose coordinate leaves [0, size - 1] is taken at the centre texel
                // instead. For x = 0 and offset 1.4, the minus side reads x = 0 rather than -1.4.
                const auto inside = [](float p, float centre, int size) {
                    return p < 0.0f || p > static_cast<float>(size - 1) ? centre : p;
                };
                const float cx = static_cast<float>(x), cy = static_cast<float>(y);
                const auto a = test::bilinear(in, inside(cx + ox, cx, in.width), inside(cy + oy, cy, in.height));
                const auto b = test::bilinear(in, inside(cx - ox, cx, in.width), inside(cy - oy, cy, in.height));
                for (int k = 0; k < 4; ++k) sum[k] += table.weights[i] * (a[k] + b[k]);
            }
            for (int k = 0; k < 4; ++k) {
                float v = sum[static_cast<std::size_t>(k)];
                // Rounding through _Float16 models a half-float intermediate, so only the first of
                // the two chained passes sets to_half.
                if (to_half) v = static_cast<float>(static_cast<_Float16>(v));
                out.pixels[static_cast<std::size_t>((y * in.width + x) * 4 + k)] = v;
            }
        }
    return out;
}

class FastBlurTest : public GpuTest {
protected:
    // Uploads the image and makes a dw x dh destination. It then runs one FastBlur process with
    // the given radius and kind and returns the destination as floats.
    std::vector<float> blur(const HostImage& image, float radius, int kind, int dw, int dh) {
        const auto source = upload(queue(), static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height),
                                   image.pixels);
        const auto destination =
            TextureHolder::Make(queue(), desc_2d(static_cast<std::size_t>(dw), static_cast<std::size_t>(dh)));
        FastBlur(queue(), source, destination, radius, kind, false, "").process();
        return download(destination);
    }
};

TEST_F(FastBlurTest, ZeroRadiusIsAnExactCopy) {
    const HostImage image = noise_image(23, 17, 1);
    // A zero radius and a negative one, which the table treats as 0, must both reproduce the
    // source bit for bit.
    EXPECT_EQ(blur(image, 0.0f, 0, 23, 17), image.pixels);
    EXPECT_EQ(blur(image, -3.0f, 1, 23, 17), image.pixels);
}

TEST_F(FastBlurTest, ConstantImageStaysConstant) {
    struct constant_case {
        const char* name;
        float radius;
        int kind;
        int dw, dh;
    };
    const constant_case cases[] = {
        {"radius 1", 1.0f, 0, 64, 48},        {"radius 10", 10.0f, 0, 64, 48},
        {"radius 30 at half size", 30.0f, 0, 64, 48}, {"radius 60 at quarter size", 60.0f, 0, 64, 48},
        {"spline radius 2", 2.0f, 1, 64, 48}, {"spline radius 12", 12.0f, 1, 64, 48},
        {"radius 10 into a smaller destination", 10.0f, 0, 31, 20},
        {"radius 200 on a tiny image", 200.0f, 0, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the radius 200 case uses a 5 x 3 source. The others blur a 64 x 48 source into
        // their dw x dh destination, so the 31 x 20 case also resamples a flat image.
        const int w = c.name[0] == 'r' && c.radius == 200.0f ? 5 : 64;
        const int h = w == 5 ? 3 : 48;
        HostImage image{w, h, {}};
        for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {0.25f, 0.5f, 0.75f, 1.0f});
        const auto out = blur(image, c.radius, c.kind, c.dw, c.dh);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.dw * c.dh * 4));
        // Every output texel, at every scale and size, must equal the RGBA constant within 1e-3.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], image.pixels[i % 4], 1e-3f) << "texel " << i / 4 << " channel " << i % 4;
    }
}

TEST_F(FastBlurTest, MatchesHostPassesAtFullScale) {
    struct pass_case {
        const char* name;
        float radius;
        int kind;
    };
    const pass_case cases[] = {{"Gaussian radius 10", 10.0f, 0}, {"spline radius 3.5", 3.5f, 1}, {"radius 1", 1.0f, 0}};
    // 37 x 5: rows end in part of a work item of sixteen lanes, whose edge reads clamp lane by lane.
    const std::pair<int, int> sizes[] = {{40, 30}, {37, 5}};
    for (const auto& [w, h] : sizes) {
        const HostImage image = noise_image(w, h, 3);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const auto table = FastBlur::make_sample_table(c.radius, c.kind);
            // host_pass does not model downscaling, so these radii must keep scale 1.
            ASSERT_EQ(table.scale, 1.0f);
            // The row pass runs first with its result rounded to half, then the column pass runs
            // at full precision. The GPU floats must agree within 2e-3.
            const HostImage expected = host_pass(host_pass(image, table, 1, 0, true), table, 0, 1, false);
            const auto out = blur(image, c.radius, c.kind, w, h);
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], expected.pixels[i], 2e-3f) << "texel " << i / 4 << " channel " << i % 4;
        }
    }
}

TEST_F(FastBlurTest, SixteenLanesGiveTheOneLanePixels) {
    const HostImage image = noise_image(37, 5, 9);
    // The factory builds the same FastBlur (radius 6, kind 0) with its sixth argument set to true.
    // The two results from run_in_both_storages may differ by at most 1e-6.
    const auto results = test::run_in_both_storages(
        queue(), 37, 5, image.pixels, [](const void* q, const auto& source, const auto& destination) {
            return std::make_shared<FastBlur>(q, source, destination, 6.0f, 0, true, "");
        });
    // The intermediate pass is stored in half floats, whose last place both forms round alike.
    EXPECT_LE(results.max_difference(), 1e-6f);
    RecordProperty("max_difference", std::to_string(results.max_difference()));
}

TEST_F(FastBlurTest, InPlaceEqualsSeparateDestination) {
    const HostImage image = noise_image(33, 21, 5);
    const auto separate = blur(image, 7.0f, 0, 33, 21);
    const auto texture = upload(queue(), 33, 21, image.pixels);
    // Uses the constructor that takes no kind, with one texture as both source and destination.
    // Every float must equal the separate-destination result.
    FastBlur(queue(), texture, texture, 7.0f, false, "").process();
    const auto in_place = download(texture);
    for (std::size_t i = 0; i < in_place.size(); ++i) ASSERT_FLOAT_EQ(in_place[i], separate[i]) << i;
}

TEST_F(FastBlurTest, SetRadiusStartsFromScaleOne) {
    // Null textures are accepted here because only the options are inspected. Radius 60 gives
    // scale 4 at once. Setting 60 again must still give 4, so set_radius recomputes from scale 1
    // rather than applying another factor on top.
    FastBlur blur(queue(), nullptr, nullptr, 60.0f, false, "");
    EXPECT_EQ(blur.get_options().scale, 4.0f);
    blur.set_radius(60.0f);
    EXPECT_EQ(blur.get_options().scale, 4.0f);
    blur.set_radius(10.0f);
    EXPECT_EQ(blur.get_options().scale, 1.0f);
    EXPECT_EQ(blur.get_options().samples, 8);
    // The weights buffer holds one float per pair: 8 * 4 bytes for radius 10.
    EXPECT_EQ(blur.get_options().weights->get_length(), 8 * sizeof(float));
    // A negative radius is stored as 0 and leaves one pair.
    blur.set_radius(-1.0f);
    EXPECT_EQ(blur.get_radius(), 0.0f);
    EXPECT_EQ(blur.get_options().samples, 1);
}

TEST_F(FastBlurTest, MissingTexturesThrow) {
    FastBlur blur(queue(), nullptr, nullptr, 5.0f, false, "");
    // process with no textures throws runtime_error. Kind 3 throws invalid_argument already in the
    // constructor.
    EXPECT_THROW(blur.process(), std::runtime_error);
    EXPECT_THROW(FastBlur(queue(), nullptr, nullptr, 5.0f, 3, false, ""), std::invalid_argument);
}

} // namespace
} // namespace korvell
