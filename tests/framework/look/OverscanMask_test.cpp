#include "framework/look/OverscanMask.h"

#include "gpu/TextureHolder.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <string>

namespace korvell {
namespace {

using test::desc_2d;
using test::GpuTest;

TEST(OverscanMask, NeverSetMaskIsEmpty) {
    OverscanMask mixin;
    EXPECT_EQ(mixin.get_overscan_mask(), nullptr);
    EXPECT_TRUE(mixin.get_overscan_listeners().empty());
}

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

TEST_F(OverscanMaskFallback, KeepsAGivenMaskAndOtherwiseMakesOneTexelOfTheSourcesDescription) {
    const auto source = TextureHolder::Make(queue(), desc_2d(8, 4, TextureDesc::PixelFormat::float16));
    const auto given = TextureHolder::Make(queue(), desc_2d(8, 4));
    std::shared_ptr<TextureHolder> handle = given;
    EXPECT_EQ(overscan_mask_or_fallback(handle, source), given);

    handle.reset();
    const auto fallback = overscan_mask_or_fallback(handle, source);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(handle, fallback) << "kept in the consumer's handle";
    EXPECT_EQ(fallback->get_width(), 1u);
    EXPECT_EQ(fallback->get_height(), 1u);
    EXPECT_EQ(fallback->get_pixel_format(), TextureDesc::PixelFormat::float16);
    EXPECT_EQ(overscan_mask_or_fallback(handle, source), fallback) << "made once";
}

} // namespace
} // namespace korvell
