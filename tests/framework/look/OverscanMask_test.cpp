/*
 * These tests cover a mixin that owns one shared mask texture and an ordered list of listeners.
 * Storing a mask never calls the listeners; the producer runs them itself.
 * overscan_mask_or_fallback returns a consumer's mask if one is present. Otherwise it makes a 1 x
 * 1 texture in the source's pixel format and stores it in the consumer's handle, so it is made
 * only once. On the device, a mask counts only when it is more than one texel wide and tall. An
 * uncounted mask gives weight 1 everywhere, and a counted one is read directly at equal size or
 * bilinearly resampled when smaller.
 */
#include "framework/look/OverscanMask.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <string>

namespace korvell {
namespace {

using test::desc_2d;
using test::GpuTest;

// A default mixin holds no mask and no listeners.
TEST(OverscanMask, NeverSetMaskIsEmpty) {
    OverscanMask mixin;
    EXPECT_EQ(mixin.get_overscan_mask(), nullptr);
    EXPECT_TRUE(mixin.get_overscan_listeners().empty());
}

// Listeners keep their order of registration.
TEST(OverscanMask, ListenersRunInOrderOnlyWhenTheProducerCallsThem) {
    OverscanMask mixin;
    std::string calls;
    mixin.add_overscan_listener([&] { calls += 'a'; });
    mixin.add_overscan_listener([&] { calls += 'b'; });
    mixin.add_overscan_listener([&] { calls += 'c'; });
    mixin.set_overscan_mask(nullptr);
    EXPECT_EQ(calls, "") << "storing a mask calls nothing";
    for (const auto& listener : mixin.get_overscan_listeners()) listener();
    EXPECT_EQ(calls, "abc");
}

class OverscanMaskFallback : public GpuTest {};

// A handle that already holds a mask is returned unchanged, whatever its format.
TEST_F(OverscanMaskFallback, KeepsAGivenMaskAndOtherwiseMakesOneTexelOfTheSourcesDescription) {
    const auto source = TextureHolder::Make(queue(), desc_2d(8, 4, TextureDesc::PixelFormat::float16));
    const auto given = TextureHolder::Make(queue(), desc_2d(8, 4));
    std::shared_ptr<TextureHolder> handle = given;
    EXPECT_EQ(overscan_mask_or_fallback(handle, source), given);

    handle.reset();
    // The empty handle gets a 1 x 1 texture in the source's float16 format, and the same handle is
    // filled in.
    const auto fallback = overscan_mask_or_fallback(handle, source);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(handle, fallback) << "kept in the consumer's handle";
    EXPECT_EQ(fallback->get_width(), 1u);
    EXPECT_EQ(fallback->get_height(), 1u);
    EXPECT_EQ(fallback->get_pixel_format(), TextureDesc::PixelFormat::float16);
    EXPECT_EQ(overscan_mask_or_fallback(handle, source), fallback) << "made once";
}

// The mixin keeps the mask alive after the caller drops it. Replacing the mask releases the last
// reference, so the weak pointer expires.
TEST_F(OverscanMaskFallback, SettingAMaskReplacesAndReleasesTheOldOne) {
    OverscanMask mixin;
    auto first = TextureHolder::Make(queue(), desc_2d(4, 4));
    const std::weak_ptr<TextureHolder> watch = first;
    mixin.set_overscan_mask(first);
    EXPECT_EQ(mixin.get_overscan_mask(), first);
    first.reset();
    EXPECT_FALSE(watch.expired()) << "the mixin holds its mask";
    const auto second = TextureHolder::Make(queue(), desc_2d(4, 4));
    mixin.set_overscan_mask(second);
    EXPECT_EQ(mixin.get_overscan_mask(), second);
    EXPECT_TRUE(watch.expired());
}

// One work item per texel of a size.x x size.y grid. The output is two floats per texel: the mask
// weight and a 1 or 0 for whether the mask counts.
constexpr const char* mask_kernels = R"CL(
/// Per destination texel of a size.x x size.y grid: the mask's weight, and whether it counts.
__kernel void test_overscan_mask(read_texture2d mask, int2 size, __global float2* out) {
    const int i = get_global_id(0);
    const int2 gid = (int2)(i % size.x, i / size.x);
    out[i] = (float2)(overscan_mask_color(mask, size, gid).x, overscan_mask_is_set(mask) ? 1.0f : 0.0f);
}
)CL";

class OverscanMaskSource : public test::DeviceProgramTest<OverscanMaskSource> {
public:
    static constexpr const char* test_kernels = mask_kernels;
};

// Masks with a single row or column are treated like no mask. A 6 x 4 mask is read at each texel,
// and a 3 x 2 mask is compared with host bilinear sampling at the mapped positions.
TEST_F(OverscanMaskSource, AMaskCountsOnlyWhenWiderAndTallerThanOnePixel) {
    struct mask_case {
        const char* name;
        int width, height;
        bool counts;
    };
    const mask_case cases[] = {{"1 x 1: no mask", 1, 1, false},
                               {"one row", 5, 1, false},
                               {"one column", 1, 4, false},
                               {"the destination's size", 6, 4, true},
                               {"smaller: resampled", 3, 2, true}};
    // 6 x 4 gives 24 work items, and 48 output floats at two per texel.
    const cl_int2 size{{6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HostImage image{c.width, c.height, {}};
        // Red rises by 0.1 per texel, so every texel is distinct and a misread shows. Green and
        // blue are 0, and alpha is 1.
        for (int i = 0; i < c.width * c.height; ++i) image.pixels.insert(image.pixels.end(), {0.1f * static_cast<float>(i), 0, 0, 1});
        const auto mask = test::upload(queue(), static_cast<std::size_t>(c.width), static_cast<std::size_t>(c.height), image.pixels);
        cl_mem memory = static_cast<cl_mem>(mask->get_memory());
        cl_mem out = buffer(nullptr, 24 * 2 * sizeof(float));
        run("test_overscan_mask", 24, {{sizeof(cl_mem), &memory}, {sizeof(size), &size}, {sizeof(cl_mem), &out}});
        const auto values = read<float>(out, 48);
        for (int i = 0; i < 24; ++i) {
            const int x = i % 6, y = i / 6;
            // When the mask doesn't count, every texel gets full weight 1.
            float expected = 1.0f;
            if (c.counts)
                expected = c.width == 6 ? image.at(x, y)[0]
                                        : test::bilinear(image, test::mapped(x, 6, c.width), test::mapped(y, 4, c.height))[0];
            EXPECT_NEAR(values[static_cast<std::size_t>(i) * 2], expected, 1e-5f) << x << ", " << y;
            EXPECT_EQ(values[static_cast<std::size_t>(i) * 2 + 1], c.counts ? 1.0f : 0.0f);
        }
    }
}

} // namespace
} // namespace korvell
