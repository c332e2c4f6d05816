// The optical softening: a separable spline blur per channel, checked against a host
// convolution with the same weights.
#include "framework/look/OpticalResolution.h"

#include "gpu/filters/FastBlur.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace korvell {
namespace {

using test::GpuTest;

// Puts the radius in channel 0 only and asks for that channel's taps. The vector comes back
// holding whatever spline_weights_function leaves in it.
std::vector<float> weights_for(float radius) {
    std::vector<float> weights;
    OpticalResolution::spline_weights_function(0, weights, DeresolutionOptions{{radius, 0, 0, 0}});
    return weights;
}

// The trimmed weights must equal FastBlur's full spline taps with zero taps cut equally from both
// ends. For example, a full set of 7 taps trimmed to 3 gives cut = 2, so taps 0, 1, 5 and 6 must
// be exactly zero and taps 2..4 must equal weights[0..2].
TEST(OpticalResolutionWeights, SplineWithoutItsZeroTaps) {
    for (const float radius : {0.91768f, 3.0f, 7.5f, 40.0f}) {
        SCOPED_TRACE(radius);
        std::vector<float> full;
        FastBlur::make_spline_blur_weights(full, radius);
        const auto weights = weights_for(radius);
        // An odd count keeps a centre tap, so the cut is the same on both sides.
        ASSERT_EQ(weights.size() % 2, 1u);
        ASSERT_LE(weights.size(), full.size());
        const std::size_t cut = (full.size() - weights.size()) / 2;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const bool dropped = i < cut || i >= cut + weights.size();
            EXPECT_EQ(dropped ? 0.0f : weights[i - cut], full[i]) << (dropped ? "dropped tap " : "tap ") << i;
        }
        // A positive first tap shows no zero tap was left at the front. Symmetry of the full taps
        // then covers the back.
        EXPECT_GT(weights.front(), 0.0f);
        // The taps sum to one, so a flat area keeps its level after the blur.
        EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0f), 1.0f, 1e-6f);
    }
    EXPECT_EQ(weights_for(0.91768f).size(), 3u) << "the UHD default softening";
    EXPECT_EQ(weights_for(0.45884f), std::vector<float>{1.0f}) << "the Full HD default softening is no softening";
}

// Zero, negative, NaN, infinite and small positive radii all collapse to the single tap 1, which
// is a copy.
TEST(OpticalResolutionWeights, RadiiWithoutABlurGiveTheSingleWeightOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float radius : {0.0f, -2.0f, nan, inf, 0.6f}) {
        SCOPED_TRACE(radius);
        EXPECT_EQ(weights_for(radius), std::vector<float>{1.0f});
    }
    // The preloaded 3 shows the function replaces earlier contents instead of appending. With no
    // options given, it returns 1 and leaves just {1}.
    std::vector<float> weights{3.0f};
    EXPECT_EQ(OpticalResolution::spline_weights_function(2, weights, std::nullopt), 1.0f);
    EXPECT_EQ(weights, std::vector<float>{1.0f});
}

/// Separable convolution of one channel with clamped edges, rows then columns.
std::vector<float> host_blur(const std::vector<float>& pixels, int width, int height, std::size_t channel,
                             const std::vector<float>& weights) {
    // For an odd tap count, centre is the middle index. With 3 taps, centre = 1, and i = 0, 1, 2
    // read offsets -1, 0, +1.
    const int centre = static_cast<int>(weights.size()) / 2;
    // rows holds the horizontal pass and out the vertical one, one float per texel of the chosen
    // channel.
    std::vector<float> rows(static_cast<std::size_t>(width * height)), out(rows.size());
    // Coordinates are clamped to the border, so the edge texel repeats. The pixels are interleaved
    // RGBA, four floats per texel.
    const auto at = [&](int x, int y) {
        return pixels[(static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))) * 4 + channel];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int i = 0; i < static_cast<int>(weights.size()); ++i) sum += at(x + i - centre, y) * weights[static_cast<std::size_t>(i)];
            rows[static_cast<std::size_t>(y * width + x)] = sum;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            // The column pass reads the row results, so only y needs clamping.
            for (int i = 0; i < static_cast<int>(weights.size()); ++i)
                sum += rows[static_cast<std::size_t>(std::clamp(y + i - centre, 0, height - 1) * width + x)] *
                       weights[static_cast<std::size_t>(i)];
            out[static_cast<std::size_t>(y * width + x)] = sum;
        }
    return out;
}

class OpticalResolutionTest : public GpuTest {};

// Red and green get blurred by their own radii. Blue and alpha, with radius 0, must come through
// bit-exact: the tolerance is 0.
TEST_F(OpticalResolutionTest, BlursEachChannelByItsRadius) {
    constexpr int width = 24, height = 12;
    const auto image = test::random_host_image(width, height, 17);
    test::frame f(queue(), width, height, image.pixels);
    const std::array<float, 4> radius{3.0f, 1.5f, 0.0f, 0.0f};
    OpticalResolution optical(queue(), f.source, f.destination, DeresolutionOptions{radius}, ChannelsTransform{}, 0,
                              true, "");
    EXPECT_TRUE(optical.is_active(0));
    EXPECT_TRUE(optical.is_active(1));
    EXPECT_FALSE(optical.is_active(2)) << "radius 0 leaves blue as it is";
    EXPECT_FALSE(optical.is_active(3));
    // An inactive channel keeps a single tap.
    EXPECT_EQ(optical.row_weight_count(2), 1);
    const auto out = test::run(optical);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto expected = radius[k] > 0.0f ? host_blur(image.pixels, width, height, k, weights_for(radius[k]))
                                               : std::vector<float>{};
        for (std::size_t i = 0; i < static_cast<std::size_t>(width * height); ++i) {
            // An empty expected vector marks a channel the kernel copies as it is.
            const float want = expected.empty() ? image.pixels[i * 4 + k] : expected[i];
            ASSERT_NEAR(out[i * 4 + k], want, expected.empty() ? 0.0f : 1e-5f) << "texel " << i;
        }
    }
}

// Weights can be changed after construction, even with no textures bound.
TEST_F(OpticalResolutionTest, SetRadiusRecomputesTheWeights) {
    OpticalResolution optical(queue(), nullptr, nullptr, DeresolutionOptions{}, ChannelsTransform{}, 0, true, "");
    EXPECT_FALSE(optical.is_active(0));
    optical.set_radius({5.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(optical.is_active(0));
    EXPECT_EQ(optical.row_weight_count(0), static_cast<int>(weights_for(5.0f).size()));
    // Both passes use the same tap count, so the blur is square.
    EXPECT_EQ(optical.column_weight_count(0), optical.row_weight_count(0));
}

} // namespace
} // namespace korvell
