/*
 * Tests GaussianBlur, a separable per-channel blur, against host references.
 * gaussian_weights_function reads a GaussianBlurOptions from the user data, fills the taps for one
 * channel and returns the plane scale. host_blur uses those same taps in a row-then-column
 * convolution with clamp, border or mirror edges, and the GPU output must match it within 1e-4.
 * Further cases cover lane agreement, pooled memory reuse across frames, constant images, copied
 * channels of radius 0, planes that scale to nothing, in-place use, a null source, set_radius and
 * a custom row-only UnaryKernel.
 */
#include "gpu/filters/GaussianBlur.h"

#include "gpu/textures/BufferPool.h"
#include "gpu/textures/TexturePool.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <numeric>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

// Each case feeds a channel-0 radius and an accuracy, starting from a non-empty vector to show it
// is replaced. It checks the returned scale and tap count, and non-empty tables must sum to 1.
// Radius 17 keeps 39 taps at scale 1. Radius 40 is served by 23 taps at scale 0.25, the same count
// as radius 10. Accuracy 1e-7 widens radius 10 from 23 to 31 taps, and accuracy 0 behaves like
// 0.001.
TEST(GaussianWeights, CountAndScaleForRadii) {
    struct weights_case {
        const char* name;
        float radius, accuracy;
        std::size_t count;
        float scale;
    };
    const weights_case cases[] = {
        {"radius 10: sigma 5, 23 taps", 10.0f, 0.001f, 23, 1.0f},
        {"radius 40: quarter planes", 40.0f, 0.001f, 23, 0.25f},
        {"radius 17 stays full size", 17.0f, 0.001f, 39, 1.0f},
        {"radius 1", 1.0f, 0.001f, 7, 1.0f},
        {"small radius keeps 3 taps at least", 0.1f, 0.5f, 7, 1.0f},
        {"tight accuracy widens the table", 10.0f, 1e-7f, 31, 1.0f},
        {"radius 0: no weights", 0.0f, 0.001f, 0, 1.0f},
        {"negative radius: no weights", -4.0f, 0.001f, 0, 1.0f},
        {"accuracy 0 falls back to 0.001", 10.0f, 0.0f, 23, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> weights{1.0f, 2.0f};
        const std::optional<std::any> data = GaussianBlurOptions{{c.radius, 0, 0, 0}, c.accuracy};
        EXPECT_EQ(GaussianBlur::gaussian_weights_function(0, weights, data), c.scale);
        ASSERT_EQ(weights.size(), c.count);
        if (c.count) {
            EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0f), 1.0f, 1e-5f);
        }
    }
}

// With no user data, the weights are emptied and scale 1 is returned. User data of another type
// throws bad_any_cast. Channel 4 throws out_of_range, since the radius holds four channels.
TEST(GaussianWeights, BadUserData) {
    std::vector<float> weights{1.0f};
    EXPECT_EQ(GaussianBlur::gaussian_weights_function(0, weights, std::nullopt), 1.0f);
    EXPECT_TRUE(weights.empty());
    EXPECT_THROW(GaussianBlur::gaussian_weights_function(0, weights, std::any(3)), std::bad_any_cast);
    EXPECT_THROW(GaussianBlur::gaussian_weights_function(4, weights, std::any(GaussianBlurOptions{})), std::out_of_range);
}

/// Plain C++ separable convolution of every channel with all taps, -(n / 2) .. n - 1 - n / 2.
std::vector<float> host_blur(const std::vector<float>& pixels, int w, int h, const std::array<float, 4>& radius,
                             int edge_mode) {
    // out starts as a copy of the input, so a channel without taps keeps its source values.
    std::vector<float> out = pixels;
    // Maps a tap position to a texel index. A position in range is used as is. Border (mode 1)
    // returns -1, so that tap adds nothing. Mirror (mode 2) reflects without repeating the edge:
    // for length 5, -2 becomes 2 and 6 becomes 3. Clamp (mode 0), and any reflection still
    // outside, is clamped to [0, length - 1].
    const auto index = [](int j, int length, int mode) {
        if (j >= 0 && j < length) return j;
        if (mode == 1) return -1;
        if (mode == 2) {
            if (j < 0) j = -j;
            if (j >= length) j = length - 1 - (j - length);
        }
        return std::clamp(j, 0, length - 1);
    };
    for (int c = 0; c < 4; ++c) {
        std::vector<float> weights;
        // The returned scale is ignored, so this reference holds only for radii whose taps come at
        // scale 1.
        GaussianBlur::gaussian_weights_function(c, weights, std::any(GaussianBlurOptions{radius, 0.001f}));
        if (weights.empty()) continue;
        // Tap i sits at offset i - n / 2; for n = 23 that runs from -11 to 11.
        const int n = static_cast<int>(weights.size()), half = n / 2;
        std::vector<float> plane(static_cast<std::size_t>(w * h)), rows(plane.size());
        for (int i = 0; i < w * h; ++i) plane[static_cast<std::size_t>(i)] = pixels[static_cast<std::size_t>(i * 4 + c)];
        // The row pass writes float results into `rows`, then the column pass reads `rows` and
        // writes the channel into out.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = 0.0f;
                for (int i = 0; i < n; ++i) {
                    const int j = index(x + i - half, w, edge_mode);
                    if (j >= 0) v += plane[static_cast<std::size_t>(y * w + j)] * weights[static_cast<std::size_t>(i)];
                }
                rows[static_cast<std::size_t>(y * w + x)] = v;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = 0.0f;
                for (int i = 0; i < n; ++i) {
                    const int j = index(y + i - half, h, edge_mode);
                    if (j >= 0) v += rows[static_cast<std::size_t>(j * w + x)] * weights[static_cast<std::size_t>(i)];
                }
                out[static_cast<std::size_t>((y * w + x) * 4 + c)] = v;
            }
    }
    return out;
}

// Returns seeded uniform RGBA values in [0, 1), so every run sees the same image.
std::vector<float> noise(int w, int h, unsigned seed) {
    std::vector<float> pixels(static_cast<std::size_t>(w * h * 4));
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : pixels) v = value(engine);
    return pixels;
}

class GaussianBlurTest : public GpuTest {
protected:
    // Runs one GaussianBlur with a per-channel radius, an empty ChannelsTransform, the given edge
    // mode and accuracy 0.001 into a new w x h destination, then downloads it.
    std::vector<float> blur(const std::vector<float>& pixels, int w, int h, const std::array<float, 4>& radius,
                            int edge_mode) {
        const auto source = upload(queue(), static_cast<std::size_t>(w), static_cast<std::size_t>(h), pixels);
        const auto destination =
            TextureHolder::Make(queue(), desc_2d(static_cast<std::size_t>(w), static_cast<std::size_t>(h)));
        GaussianBlur(queue(), source, destination, radius, {}, edge_mode, 0.001f, false, "").process();
        return download(destination);
    }
};

TEST_F(GaussianBlurTest, MatchesHostConvolutionInEveryEdgeMode) {
    // The passes run sixteen values of a row per work item: 77 x 9 has work items whose taps are
    // all inside and rows ending in part of one.
    const std::pair<int, int> sizes[] = {{30, 20}, {77, 9}};
    // Blue has radius 0 and must come out unchanged. Red, green and alpha use radii 3, 6 and 1.5,
    // all at scale 1, so host_blur is a full reference for them.
    const std::array<float, 4> radius{3.0f, 6.0f, 0.0f, 1.5f};
    const char* names[] = {"clamp", "border", "mirror"};
    for (const auto& [w, h] : sizes) {
        const auto pixels = noise(w, h, 11);
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(names[mode]) + " " + std::to_string(w) + "x" + std::to_string(h));
            const auto expected = host_blur(pixels, w, h, radius, mode);
            const auto out = blur(pixels, w, h, radius, mode);
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], expected[i], 1e-4f) << "texel " << i / 4 << " channel " << i % 4;
        }
    }
}

TEST_F(GaussianBlurTest, SixteenLanesGiveTheOneLanePixels) {
    const auto pixels = noise(77, 9, 12);
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        // Each edge mode goes through run_in_both_storages with the ninth constructor argument set
        // to true. The two results may differ by at most 1e-6.
        const auto results = test::run_in_both_storages(
            queue(), 77, 9, pixels, [&](const void* q, const auto& source, const auto& destination) {
                // Blue's radius runs on a half-size plane, split and stretched back lane-wise too.
                return std::make_shared<GaussianBlur>(q, source, destination, std::array<float, 4>{3.0f, 6.0f, 20.0f, 1.5f},
                                                      ChannelsTransform{}, mode, 0.001f, true, "");
            });
        EXPECT_LE(results.max_difference(), 1e-6f);
    }
}

TEST_F(GaussianBlurTest, LaterFramesAllocateNoDeviceMemory) {
    const int w = 64, h = 40;
    const auto pixels = noise(w, h, 4);
    const auto source = upload(queue(), w, h, pixels);
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    // Every call constructs and destroys its own GaussianBlur, so any reuse must come from the
    // shared pools.
    const auto frame = [&] {
        // A new blur per frame, as the chains make them; radius 40 adds quarter-size planes.
        GaussianBlur(queue(), source, destination, {3.0f, 40.0f, 0.0f, 1.5f}, {}, 0, 0.001f, false, "").process();
        return download(destination);
    };
    const auto first = frame();
    // The pool statistics are taken only after the first frame, which may allocate.
    const auto buffers = buffer_pool_instance().stats();
    const auto textures = texture_pool_instance().stats();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each later frame must produce identical floats and add no allocation to either pool.
        // Over the loop, the buffer pool must report more reuses.
        EXPECT_EQ(frame(), first);
        EXPECT_EQ(buffer_pool_instance().stats().allocations, buffers.allocations) << "the planes are the last frame's";
        EXPECT_EQ(texture_pool_instance().stats().allocations, textures.allocations);
    }
    EXPECT_GT(buffer_pool_instance().stats().reuses, buffers.reuses);
}

TEST_F(GaussianBlurTest, ConstantImageStaysConstant) {
    const int w = 48, h = 40;
    std::vector<float> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {0.2f, 0.4f, 0.8f, 1.0f});
    // Clamp edges with one radius on every channel, including 40 on quarter-size planes, must
    // leave the flat colour within 1e-4.
    for (const float r : {1.0f, 10.0f, 40.0f}) {
        SCOPED_TRACE(r);
        const auto out = blur(pixels, w, h, {r, r, r, r}, 0);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], pixels[i % 4], 1e-4f) << i / 4 << " " << i % 4;
    }
}

TEST_F(GaussianBlurTest, UnfilteredChannelsAreCopiedIntoAnotherDestination) {
    const int w = 12, h = 9;
    const auto pixels = noise(w, h, 2);
    const auto source = upload(queue(), w, h, pixels);
    // Prefilling with -7 exposes any destination texel the blur leaves unwritten.
    const auto destination = upload(queue(), w, h, std::vector<float>(pixels.size(), -7.0f));
    // The float radius form filters red, green and blue with radius 2 and leaves alpha inactive,
    // which matches host_blur with {2, 2, 2, 0}.
    GaussianBlur blur(queue(), source, destination, 2.0f, {}, 0, 0.001f, false, "");
    EXPECT_TRUE(blur.is_active(0));
    EXPECT_FALSE(blur.is_active(3));
    blur.process();
    const auto out = download(destination);
    const auto expected = host_blur(pixels, w, h, {2.0f, 2.0f, 2.0f, 0.0f}, 0);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-4f) << i / 4 << " " << i % 4;

    // With every radius 0, no channel is active, and process must copy the source exactly.
    blur.set_radius({0.0f, 0.0f, 0.0f, 0.0f});
    blur.process();
    EXPECT_EQ(download(destination), pixels) << "no filtered channel: a copy";
}

TEST_F(GaussianBlurTest, ChannelsWhosePlaneScalesToNothingStillReachTheDestination) {
    // A radius of 40 runs the passes at a quarter of the size: a 3 x 2 image has no plane texels
    // left. A constant image must come out constant, not as the destination's old contents.
    struct tiny_case {
        const char* name;
        std::array<float, 4> radius;
    };
    const tiny_case cases[] = {
        {"every channel", {40.0f, 40.0f, 40.0f, 40.0f}},
        {"some channels", {40.0f, 2.0f, 40.0f, 0.0f}},
    };
    const int w = 3, h = 2;
    std::vector<float> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {0.2f, 0.4f, 0.8f, 1.0f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = upload(queue(), w, h, pixels);
        const auto destination = upload(queue(), w, h, std::vector<float>(pixels.size(), -7.0f));
        // Both cases pass true as the ninth argument. Every channel, filtered or not, must
        // reproduce the constant input within 1e-4.
        GaussianBlur(queue(), source, destination, c.radius, {}, 0, 0.001f, true, "").process();
        const auto out = download(destination);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], pixels[i], 1e-4f) << i / 4 << " " << i % 4;
    }
}

TEST_F(GaussianBlurTest, InPlaceKeepsUnfilteredChannels) {
    const int w = 10, h = 6;
    const auto pixels = noise(w, h, 4);
    const auto texture = upload(queue(), w, h, pixels);
    // One texture serves as source and destination. Alpha, left unfiltered by the float radius,
    // must survive, while red, green and blue match host_blur.
    GaussianBlur(queue(), texture, texture, 3.0f, {}, 0, 0.001f, false, "").process();
    const auto out = download(texture);
    const auto expected = host_blur(pixels, w, h, {3.0f, 3.0f, 3.0f, 0.0f}, 0);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-4f) << i / 4 << " " << i % 4;
}

TEST_F(GaussianBlurTest, NoSourceDoesNothing) {
    const auto destination = upload(queue(), 4, 4, std::vector<float>(64, 0.5f));
    // Without a source, process must leave the destination's 0.5 values untouched.
    GaussianBlur(queue(), nullptr, destination, 3.0f, {}, 0, 0.001f, false, "").process();
    EXPECT_EQ(download(destination), std::vector<float>(64, 0.5f));
}

TEST_F(GaussianBlurTest, SetRadiusKeepsOrDefaultsTheAccuracy) {
    GaussianBlur blur(queue(), nullptr, nullptr, 3.0f, {}, 0, 0.01f, false, "");
    // set_radius replaces only the radii in the stored options. The constructor's accuracy of 0.01
    // stays, and only channel 0 becomes active.
    blur.set_radius({40.0f, 0.0f, 0.0f, 0.0f});
    auto options = std::any_cast<GaussianBlurOptions>(*blur.get_options().user_data);
    EXPECT_EQ(options.accuracy, 0.01f);
    EXPECT_EQ(options.radius[0], 40.0f);
    EXPECT_TRUE(blur.is_active(0));
    EXPECT_FALSE(blur.is_active(1));

    // Once the user data is cleared, set_radius builds fresh options with the default accuracy
    // 0.001. Radius 5 then gives 15 row taps for channel 3.
    blur.set_user_data(std::nullopt);
    blur.set_radius({5.0f, 5.0f, 5.0f, 5.0f});
    options = std::any_cast<GaussianBlurOptions>(*blur.get_options().user_data);
    EXPECT_EQ(options.accuracy, 0.001f);
    EXPECT_EQ(blur.row_weight_count(3), 15);
}

TEST_F(GaussianBlurTest, RowWeightsAloneFilterTheRows) {
    // A 3-tap box along rows only, on the red channel.
    UnaryKernel::Options options;
    // Channel 0 gets three equal taps and every other channel none, and the callback returns scale
    // 1. No column weights are set, and amplitude is 1/3.
    options.row_weights = [](int channel, std::vector<float>& weights, const std::optional<std::any>&) {
        weights.clear();
        if (channel == 0) weights = {1.0f, 1.0f, 1.0f};
        return 1.0f;
    };
    options.user_data = 0;
    options.amplitude = 1.0f / 3.0f;
    const int w = 5, h = 2;
    std::vector<float> pixels(static_cast<std::size_t>(w * h * 4), 0.0f);
    pixels[(2) * 4] = 3.0f; // red 3 at (2, 0)
    const auto source = upload(queue(), w, h, pixels);
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    UnaryKernel(queue(), source, destination, options, {}, false, "").process();
    const auto out = download(destination);
    // The red 3 at x = 2 spreads to x = 1, 2 and 3 as 3 * 1/3 = 1 each. Row 1 holds only zeros and
    // must stay 0.
    const float row0[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    for (int x = 0; x < w; ++x) {
        EXPECT_NEAR(out[static_cast<std::size_t>(x * 4)], row0[x], 1e-6f) << x;
        EXPECT_EQ(out[static_cast<std::size_t>((w + x) * 4)], 0.0f) << x;
    }
}

} // namespace
} // namespace korvell
