/*
 * Splits an RGBA texture into one float plane per channel with ChannelsInput, and merges planes
 * back into a texture with ChannelsOutput. ChannelsHolder keeps each plane's size and scale, and
 * gives a device buffer only to active planes of nonzero size. Each test uploads a frame, runs
 * process, and reads the planes back through a device copy. It then compares them with the source
 * channels or with host references: bilinear reads for reduced planes, bicubic reads for planes
 * stretched back. Log and power transforms are checked on the split and undone on the merge by the
 * inverted transform. The sixteen-lane buffer storage is checked against one-lane image storage.
 */
#include "gpu/channels/ChannelsHolder.h"
#include "gpu/channels/ChannelsInput.h"
#include "gpu/channels/ChannelsOutput.h"
#include "gpu/textures/MemoryHolder.h"

#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

using Scales = std::array<ChannelsDesc::Scale, 4>;
// Every one of the four channels gets a plane.
constexpr std::array<bool, 4> all_active{true, true, true, true};

/// The planes are device-only buffers: they are copied into a readable one on the device first.
std::vector<float> plane_values(const std::shared_ptr<MemoryHolder>& plane) {
    // The copy and the readback run on the shared test queue, into a readable buffer of the
    // plane's byte length. get_contents_vector returns false on success.
    auto* queue = static_cast<cl_command_queue>(test::shared_queue());
    const auto readable = MemoryHolder::Make(queue, nullptr, plane->get_length(), 1);
    EXPECT_EQ(clEnqueueCopyBuffer(queue, static_cast<cl_mem>(const_cast<void*>(plane->get_memory())),
                                  static_cast<cl_mem>(readable->get_memory()), 0, 0, plane->get_length(), 0, nullptr,
                                  nullptr),
              CL_SUCCESS);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(readable->get_contents_vector(bytes));
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

/// Values in (0.05, 1.05): positive, so log and power encodings are defined.
std::vector<float> positive_pixels(std::size_t width, std::size_t height) {
    auto pixels = test::position_pixels(width, height);
    // std::fmod wraps each scaled value by 1, and adding 0.05 keeps it clear of zero. The i % 7
    // term adds 0 to 0.06, so the channels of one pixel differ from each other.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0.05f + std::fmod(pixels[i] * 0.37f + 0.01f * static_cast<float>(i % 7), 1.0f);
    return pixels;
}

using ChannelsTest = GpuTest;

// Plane sizes are the frame size times the channel's scale, with the fraction dropped: 101 * 0.5 =
// 50.5 gives 50, and 51 * 0.25 = 12.75 gives 12. Channel 2's zero width and channel 3's inactive
// flag both leave it without a buffer, but its size is still reported.
TEST_F(ChannelsTest, HolderSizesEachPlaneAndSkipsEmptyOrInactiveOnes) {
    ChannelsDesc desc;
    desc.width = 101;
    desc.height = 51;
    desc.scale = {{{0.5f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.25f, 0.25f}}};
    const auto holder = ChannelsHolder::Make(queue(), desc, {true, true, true, false});
    struct plane_case {
        std::size_t channel, width, height;
        bool has_buffer;
    };
    const plane_case cases[] = {{0, 50, 25, true}, {1, 101, 51, true}, {2, 0, 25, false}, {3, 25, 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(holder->get_width(c.channel), c.width);
        EXPECT_EQ(holder->get_height(c.channel), c.height);
        ASSERT_EQ(static_cast<bool>(holder->get_channel(c.channel)), c.has_buffer);
        if (c.has_buffer) {
            // One float per plane texel: 50 * 25 * 4 = 5000 bytes for channel 0.
            EXPECT_EQ(holder->get_channel(c.channel)->get_length(), c.width * c.height * sizeof(float));
        }
    }
    EXPECT_EQ(holder->get_scale(0), (ChannelsDesc::Scale{0.5f, 0.5f}));
    EXPECT_EQ(holder->size(), 4u);
    EXPECT_EQ(holder->get_desc().width, 101u);
    // There are only indices 0 to 3, so 4 and 7 are out of range.
    EXPECT_THROW(holder->get_channel(4), std::out_of_range);
    EXPECT_THROW(holder->get_width(7), std::out_of_range);
}

TEST_F(ChannelsTest, SplitThenMergeGivesTheSource) {
    const std::size_t w = 13, h = 7;
    const auto pixels = test::position_pixels(w, h);
    const auto source = upload(queue(), w, h, pixels);
    ChannelsInput split(queue(), source, {}, Scales{}, all_active, false, "");
    // No planes exist until process runs.
    EXPECT_FALSE(split.get_channels());
    split.process();
    const auto& planes = split.get_channels();
    ASSERT_TRUE(planes);
    for (std::size_t c = 0; c < 4; ++c) {
        const auto values = plane_values(planes->get_channel(c));
        ASSERT_EQ(values.size(), w * h);
        // Plane c holds channel c of every pixel, row by row, at index i of the plane and i * 4 +
        // c of the frame.
        for (std::size_t i = 0; i < w * h; ++i) ASSERT_EQ(values[i], pixels[i * 4 + c]) << "channel " << c << " " << i;
    }
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    ChannelsOutput(queue(), destination, planes, {}, false, "").process();
    EXPECT_EQ(download(destination), pixels);
}

// Inactive channels get no plane. The merge then leaves those channels of the destination at the
// value they held before, here -2.
TEST_F(ChannelsTest, MergeOfSomeChannelsKeepsTheOthers) {
    const std::size_t w = 9, h = 5;
    const auto pixels = test::position_pixels(w, h);
    const auto source = upload(queue(), w, h, pixels);
    ChannelsInput split(queue(), source, {}, Scales{}, {true, false, true, false}, false, "");
    split.process();
    EXPECT_FALSE(split.get_channels()->get_channel(1));
    std::vector<float> before(w * h * 4, -2.0f);
    const auto destination = upload(queue(), w, h, before);
    ChannelsOutput(queue(), destination, split.get_channels(), {}, false, "").process();
    const auto out = download(destination);
    for (std::size_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(out[i * 4 + 0], pixels[i * 4 + 0]);
        EXPECT_EQ(out[i * 4 + 1], -2.0f);
        EXPECT_EQ(out[i * 4 + 2], pixels[i * 4 + 2]);
        EXPECT_EQ(out[i * 4 + 3], -2.0f);
    }
}

TEST_F(ChannelsTest, TransformsEncodeTheSplitAndTheInverseMergeRestores) {
    struct transform_case {
        const char* name;
        int type;
        float slope, offset;
        float (*forward)(float v, float slope, float offset);
    };
    // The forward maps are the host forms of what the split must apply. For log, v = 0.5 with
    // slope 2 and offset 1 gives exp2(0.5 * 2 - 1) = 1. A log slope of 0 must leave values as they
    // are.
    const transform_case cases[] = {
        {"log", 0, 2.0f, 1.0f, [](float v, float s, float o) { return std::exp2(v * s - o); }},
        {"power", 1, 2.2f, 0.0f, [](float v, float s, float) { return std::pow(v, s); }},
        {"log with slope 0 is the identity", 0, 0.0f, 3.0f, [](float v, float, float) { return v; }},
    };
    // 37 x 5: rows end in part of a work item of sixteen lanes.
    const std::pair<std::size_t, std::size_t> sizes[] = {{11, 6}, {37, 5}};
    for (const auto& [w, h] : sizes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const auto pixels = positive_pixels(w, h);
            const auto source = upload(queue(), w, h, pixels);
            ChannelsTransform transform;
            transform.type = c.type;
            transform.slope = math::float4{c.slope, c.slope, c.slope, c.slope};
            transform.offset = math::float4{c.offset, c.offset, c.offset, c.offset};
            // Alpha is not enabled, so plane 3 must equal the source alpha (expected = v below).
            transform.enabled = {1, 1, 1, 0};
            transform.direction = 0;
            ChannelsInput split(queue(), source, transform, Scales{}, all_active, false, "");
            split.process();
            for (std::size_t ch = 0; ch < 4; ++ch) {
                const auto values = plane_values(split.get_channels()->get_channel(ch));
                for (std::size_t i = 0; i < w * h; ++i) {
                    const float v = pixels[i * 4 + ch];
                    const float expected = ch < 3 ? c.forward(v, c.slope, c.offset) : v;
                    // The tolerance is relative for results above 1 and absolute below: 1e-4 times
                    // max(1, |expected|).
                    ASSERT_NEAR(values[i], expected, 1e-4f * std::max(1.0f, std::fabs(expected))) << ch << " " << i;
                }
            }
            const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
            // Merging through the inverted transform must restore every channel of the source to
            // within 1e-4.
            ChannelsOutput(queue(), destination, split.get_channels(), transform.inverted(), false, "").process();
            const auto out = download(destination);
            for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], pixels[i], 1e-4f) << i;
        }
    }
}

/// A power transform of red, green and blue.
ChannelsTransform power_transform() {
    // The offset is left at its default; only the slope matters to the power case.
    ChannelsTransform transform;
    transform.type = 1;
    transform.slope = math::float4{2.2f, 2.2f, 2.2f, 2.2f};
    transform.enabled = {1, 1, 1, 0};
    transform.direction = 0;
    return transform;
}

// 37 * 0.5 gives plane rows wider than sixteen, asserted below. Each row therefore fills one work
// item of sixteen lanes and ends partway through the next, and those last lanes must still match
// the host.
TEST_F(ChannelsTest, ReducedPlanesMatchTheHostReadsInRowsEndingInPartOfAWorkItem) {
    // Planes of 37 x 5 at 0.5: each read is the host's bilinear one, and each plane stretched back
    // is the host's edge-clamped bicubic read at the size ratio.
    const int w = 37, h = 5;
    test::HostImage image{w, h, positive_pixels(w, h)};
    const Scales half{{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    ChannelsInput split(queue(), upload(queue(), w, h, image.pixels), {}, half, all_active, false, "");
    split.process();
    const auto& planes = split.get_channels();
    const int pw = static_cast<int>(planes->get_width(0)), ph = static_cast<int>(planes->get_height(0));
    ASSERT_GT(pw, 16);
    // Collects the read planes into one RGBA host image, the source of the bicubic reference for
    // the stretch back.
    test::HostImage plane_image{pw, ph, std::vector<float>(static_cast<std::size_t>(pw * ph * 4))};
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const auto values = plane_values(planes->get_channel(c));
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const auto i = static_cast<std::size_t>(y * pw + x);
                const auto expected = test::bilinear(image, test::mapped(x, pw, w), test::mapped(y, ph, h));
                ASSERT_NEAR(values[i], expected[c], 1e-5f) << x << "," << y;
                plane_image.pixels[i * 4 + c] = values[i];
            }
    }
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    ChannelsOutput(queue(), destination, planes, {}, false, "").process();
    const auto out = download(destination);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Output pixel x reads the plane at x * pw / w: pixel 0 reads plane texel 0, and the
            // last pixel reads just short of the plane's right edge.
            const auto expected = test::bicubic(plane_image, static_cast<float>(x) * static_cast<float>(pw) / w,
                                                static_cast<float>(y) * static_cast<float>(ph) / h);
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_NEAR(out[static_cast<std::size_t>(y * w + x) * 4 + c], expected[c], 1e-5f)
                    << x << "," << y << " channel " << c;
        }
}

TEST_F(ChannelsTest, SixteenLanesGiveTheOneLanePixels) {
    // Split into planes of 0.5 and 1 with a transform, then stretched back through its inverse.
    const int w = 37, h = 5;
    const Scales scales{{{0.5f, 0.5f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}};
    // The make lambda runs the split, then returns the merge for run_in_both_storages to process
    // in each storage. The same scales, transform and inverse are used both times.
    const auto results = test::run_in_both_storages(
        queue(), w, h, positive_pixels(w, h), [&](const void* q, const auto& source, const auto& destination) {
            ChannelsInput split(q, source, power_transform(), scales, all_active, true, "");
            split.process();
            return std::make_shared<ChannelsOutput>(q, destination, split.get_channels(),
                                                    power_transform().inverted(), true, "");
        });
    // Besides this bound, run_in_both_storages fails the test if any texel keeps its sentinel
    // value.
    EXPECT_LE(results.max_difference(), 1e-6f);
}

TEST_F(ChannelsTest, ApplyFlagsSwitchTheTransformOff) {
    const std::size_t w = 4, h = 3;
    const auto pixels = positive_pixels(w, h);
    const auto source = upload(queue(), w, h, pixels);
    ChannelsTransform transform;
    transform.type = 1;
    transform.slope = math::float4{2.0f, 2.0f, 2.0f, 2.0f};
    transform.enabled = {1, 1, 1, 1};
    transform.direction = 0;
    // With apply_on_input false, the split copies red unchanged even though the transform is
    // enabled: plane 0 at texel 5 equals red of pixel 5, float 20.
    transform.apply_on_input = false;
    ChannelsInput split(queue(), source, transform, Scales{}, all_active, false, "");
    split.process();
    EXPECT_EQ(plane_values(split.get_channels()->get_channel(0))[5], pixels[5 * 4]);
    transform.apply_on_output = false;
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    // With apply_on_output false too, the merge is a plain copy and gives back the source exactly.
    ChannelsOutput(queue(), destination, split.get_channels(), transform, false, "").process();
    EXPECT_EQ(download(destination), pixels);
}

TEST_F(ChannelsTest, ReducedPlanesAreSampledAndStretchedBack) {
    const int w = 16, h = 10;
    test::HostImage image{w, h, positive_pixels(w, h)};
    const auto source = upload(queue(), w, h, image.pixels);
    const Scales half{{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    ChannelsInput split(queue(), source, {}, half, all_active, false, "");
    split.process();
    const auto& planes = split.get_channels();
    // 16 x 10 at 0.5 halves exactly to 8 x 5.
    ASSERT_EQ(planes->get_width(0), 8u);
    ASSERT_EQ(planes->get_height(0), 5u);
    const auto red = plane_values(planes->get_channel(0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto expected = test::bilinear(image, test::mapped(x, 8, w), test::mapped(y, 5, h));
            ASSERT_NEAR(red[static_cast<std::size_t>(y * 8 + x)], expected[0], 1e-5f) << x << "," << y;
        }

    // A constant plane stretches back to the same constant, up to the borders.
    std::vector<float> flat(w * h * 4, 0.5f);
    const auto flat_source = upload(queue(), w, h, flat);
    split.process_textures(flat_source, nullptr);
    // A new source of the same size is split into the planes already held, so the holder pointer
    // stays the same.
    EXPECT_EQ(split.get_channels(), planes) << "same size keeps the planes";
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    ChannelsOutput(queue(), destination, planes, {}, false, "").process();
    const auto out = download(destination);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NEAR(out[static_cast<std::size_t>((y * w + x) * 4)], 0.5f, 1e-5f) << x << "," << y;

    split.set_source(upload(queue(), 6, 6, std::vector<float>(6 * 6 * 4, 1.0f)));
    // A source of another size makes the planes unusable, and set_source drops them at once.
    EXPECT_FALSE(split.get_channels()) << "another size drops the planes";
}

} // namespace
} // namespace korvell
