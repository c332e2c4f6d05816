/*
 * Tests the host-side steps of PatchKernelImpl: counting patches from amount and factor, jittering
 * the draw count, splitting inversions by negative balance, drawing each patch's parameters from
 * the seeded engines in a fixed order, fitting patches to the frame or a region, and selecting
 * textures from a bundle's size classes on a GPU queue. The impl_for helper builds an
 * implementation from a built-in bundle of the patch repository and resets it to that bundle's
 * preset state; selection tests then change that state and reset again before selecting.
 * selected_areas reduces a selection to counts per texture area, which for the built-in types
 * equals the size key.
 */
#include "framework/damage/PatchController.h"

#include "core/StringHash.h"
#include "framework/damage/PatchRandom.h"
#include "framework/damage/WarpMatrix.h"
#include "framework/damage/patch_repo.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace korvell::impl {
namespace {

using test::GpuTest;

PatchKernelImpl impl_for(const char* id, const PatchKernelOptions& options = {}) {
    PatchKernelImpl impl;
    // Bundles in the repository are found by the string hash of the type id.
    impl.bundle = patch_repo_instance().get_bundle(string_hash(id));
    impl.options = options;
    // reset takes the bundle's own preset, so the bundle is set first.
    impl.reset(impl.bundle->get_state());
    return impl;
}

/// Selected textures by their area, for the built-in types (area = size key).
std::map<std::uint64_t, int> selected_areas(const PatchKernelImpl& impl) {
    std::map<std::uint64_t, int> areas;
    // Area is width times height of each selected texture; a texture picked twice counts twice.
    for (const auto& texture : impl.textures) ++areas[texture->get_width() * texture->get_height()];
    return areas;
}

TEST(PatchController, PatchCountIsTheRawAmountTimesTheFactor) {
    struct count_case {
        const char* name;
        float amount, factor;
        bool freeze;
        std::uint64_t count;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Counts are floor(amount x factor), except under freeze, which uses the amount alone: 4 x 0.6
    // = 2.4 gives 2 and 4 x 0.01 = 0.04 gives 0, while negatives and NaN give 0 and a huge amount
    // stops at max_patches.
    const count_case cases[] = {
        {"preset", 4.0f, 1.0f, false, 4},
        {"factor rounds down", 4.0f, 0.6f, false, 2},
        {"a small factor gives none", 4.0f, 0.01f, false, 0},
        {"freeze ignores the factor", 4.0f, 0.01f, true, 4},
        {"fractions round down", 13.9f, 1.0f, false, 13},
        {"amount 0", 0.0f, 1.0f, false, 0},
        {"negative", -3.0f, 1.0f, false, 0},
        {"not a number", nan, 1.0f, false, 0},
        {"a damaged preset's huge amount is capped", 1.0e9f, 1.0f, false, PatchKernelImpl::max_patches},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchKernelImpl impl;
        impl.state.amount.value = c.amount;
        impl.state.amount_factor = c.factor;
        impl.options.freeze = c.freeze;
        EXPECT_EQ(impl.patch_count(), c.count);
    }
}

TEST(PatchController, DrawCountIsJitteredOnlyWithAmountJitterAndWithoutFreeze) {
    PatchKernelImpl impl;
    // With default options the count passes through unchanged.
    EXPECT_EQ(impl.draw_count(12), 12u);
    impl.options.freeze = true;
    impl.options.amount_jitter = true;
    // Freeze overrides amount jitter.
    EXPECT_EQ(impl.draw_count(12), 12u);
    impl.options.freeze = false;
    std::uint64_t low = 100, high = 0;
    // Four hundred draws from 12 reach both ends of the jittered range, which here runs from 2 to
    // 12.
    for (int i = 0; i < 400; ++i) {
        const std::uint64_t d = impl.draw_count(12);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_EQ(low, 2u);
    EXPECT_EQ(high, 12u);
    // A jittered count never exceeds the count it was given.
    for (int i = 0; i < 50; ++i) EXPECT_LE(impl.draw_count(4), 4u);
}

TEST(PatchController, NegativeBalanceInvertsItsShareOfThePatchesRounded) {
    struct negative_case {
        const char* name;
        float amount, balance, factor;
        int inverted;
    };
    // The inverted count is patch_count x balance / 100 rounded half up: 5 x 30 % = 1.5 gives 2, 3
    // x 16 % = 0.48 gives 0, and 8 x 0.5 = 4 patches at 75 % gives 3.
    const negative_case cases[] = {
        {"one patch, 100 %: inverted", 1.0f, 100.0f, 1.0f, 1},
        {"one patch, 0 %: not", 1.0f, 0.0f, 1.0f, 0},
        {"one patch, 49 %: rounds to none", 1.0f, 49.0f, 1.0f, 0},
        {"five, 100 %: every one", 5.0f, 100.0f, 1.0f, 5},
        {"five, 30 %: 1.5 rounds up", 5.0f, 30.0f, 1.0f, 2},
        {"four, 50 %: half", 4.0f, 50.0f, 1.0f, 2},
        {"ten, 25 %: 2.5 rounds up", 10.0f, 25.0f, 1.0f, 3},
        {"seven, 10 %: 0.7 rounds up", 7.0f, 10.0f, 1.0f, 1},
        {"three, 16 %: 0.48 rounds down", 3.0f, 16.0f, 1.0f, 0},
        {"the largest amount, 100 %", 128.0f, 100.0f, 1.0f, 128},
        {"the amount factor counts: 8 x 0.5 = 4 patches, 75 %", 8.0f, 75.0f, 0.5f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchKernelImpl impl;
        states::PatchState state = test::dust_like("dust");
        state.amount.value = c.amount;
        state.amount_factor = c.factor;
        state.negative_balance.value = c.balance;
        impl.reset(state);
        const std::uint64_t n = impl.patch_count();
        int inverted = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            // Each make_patch_params call uses up one patch of the inverted share, so the loop
            // sees the share in order.
            const bool inverse = make_patch_params(impl).inverse != 0;
            // The inverted ones come first.
            EXPECT_EQ(inverse, static_cast<int>(i) < c.inverted) << i;
            inverted += inverse ? 1 : 0;
        }
        EXPECT_EQ(inverted, c.inverted);
        // The share is used up: a further patch is not inverted.
        EXPECT_EQ(make_patch_params(impl).inverse, 0u);
    }
}

TEST(PatchController, ParametersAreDrawnInTheirOrder) {
    struct order_case {
        const char* name;
        std::array<bool, 4> flags; // scale y, scale x, warp, rotation
    };
    const order_case cases[] = {
        {"every random flag", {true, true, true, true}},
        {"no rotation: no angle drawn", {true, true, true, false}},
        {"fixed size and no warp", {false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchKernelImpl impl;
        states::PatchState state = test::dust_like("dust");
        state.flags = c.flags;
        state.opacity.value = 50.0f;
        state.chromaticity.value = 25.0f;
        impl.reset(state);
        // Seeding just before the draws lets the test replay them from an mt19937_64 started at
        // 41.
        seed_patch_engines(41, 42);
        const patch_params_t first = make_patch_params(impl);
        const patch_params_t second = make_patch_params(impl);

        // The replay draws in the order the implementation must: x, y, an opacity factor in 0.7 to
        // 1, scale x and y in 0.4 to 1, each warp corner value, the angle only when rotation is
        // on, then a flip choice from 0 to 3.
        std::mt19937_64 engine(41);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), opacity(0.7f, 1.0f), scale(0.4f, 1.0f);
        std::normal_distribution<float> corner(-0.2f, 0.2f), angle(0.0f, 1.0f);
        std::uniform_int_distribution<std::int32_t> flips(0, 3);
        for (const patch_params_t& p : {first, second}) {
            const float x = unit(engine), y = unit(engine), o = opacity(engine), sx = scale(engine),
                        sy = scale(engine);
            WarpCorners corners;
            for (float& v : corners) v = corner(engine);
            // The scales are drawn even when a flag fixes them, so later draws keep their place;
            // only the angle is skipped.
            const float a = c.flags[3] ? angle(engine) : 0.0f;
            const int f = flips(engine);
            EXPECT_EQ(p.position, (std::array<float, 2>{x, y}));
            // The preset's mapped scale is 1.
            EXPECT_EQ(p.scale, (std::array<float, 2>{c.flags[1] ? sx : 1.0f, c.flags[0] ? sy : 1.0f}));
            EXPECT_EQ(p.viewport_scale, 0.0f);
            EXPECT_EQ(p.angle, a);
            EXPECT_EQ(p.warp, make_warp_matrix(corners, c.flags[2]));
            // Opacity 50 maps to 0.5 and multiplies the random factor; chromaticity 25 maps to
            // 0.25 with no random part.
            EXPECT_FLOAT_EQ(p.opacity, o * 0.5f);
            EXPECT_FLOAT_EQ(p.chromaticity, 0.25f);
            // Flip choice 1 flips horizontally, 2 vertically and 3 both.
            EXPECT_EQ(p.flip_horizontal, (f == 1 || f == 3) ? 1u : 0u);
            EXPECT_EQ(p.flip_vertical, (f == 2 || f == 3) ? 1u : 0u);
            EXPECT_EQ(p.overlay, 0u);
            EXPECT_EQ(p.mask_mode, 0u);
        }
    }
}

TEST(PatchController, FitDrawsPicturesAtTheirSizeOnAReferenceWideFrame) {
    struct fit_case {
        const char* name;
        std::array<float, 4> region; // origin x, y, width, height; width 0: none
        std::uint64_t width, height;
        std::array<float, 2> position;
        float viewport, fit;
    };
    // Outside a region, the viewport and fit scales in these cases are the frame's longer side
    // over 3840: 1920 gives 0.5, 960 gives 0.25, and a height of 7680 gives 2; in the region case,
    // positions are remapped into the region's own range, (0.3 - 0.25) / 0.5 = 0.1 and (0.6 - 0.5)
    // / 0.25 = 0.4.
    const fit_case cases[] = {
        {"UHD", {0, 0, 0, 0}, 3840, 2160, {0.3f, 0.6f}, 1.0f, 1.0f},
        {"HD: half size", {0, 0, 0, 0}, 1920, 1080, {0.3f, 0.6f}, 0.5f, 0.5f},
        {"a proxy at a quarter", {0, 0, 0, 0}, 960, 540, {0.3f, 0.6f}, 0.25f, 0.25f},
        {"a tall frame goes by its height", {0, 0, 0, 0}, 1000, 7680, {0.3f, 0.6f}, 2.0f, 2.0f},
        {"a region", {0.25f, 0.5f, 0.5f, 0.25f}, 1920, 1080, {(0.3f - 0.25f) / 0.5f, (0.6f - 0.5f) / 0.25f}, 2.0f,
         1.125f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        patch_params_t params;
        params.position = {0.3f, 0.6f};
        params.scale = {0.8f, 0.5f};
        std::shared_ptr<const korvell::Kernel::Region> region;
        // A zero region width in the table means no region, so the pointer stays null.
        if (c.region[2] > 0.0f)
            region = std::make_shared<const korvell::Kernel::Region>(
                korvell::Kernel::Region{c.region[0], c.region[1], c.region[2], c.region[3], 0, 0, 0, 0});
        fit_patch_to_region(params, test::dust_like("dust"), region, c.width, c.height);
        EXPECT_FLOAT_EQ(params.position[0], c.position[0]);
        EXPECT_FLOAT_EQ(params.position[1], c.position[1]);
        EXPECT_FLOAT_EQ(params.viewport_scale, c.viewport);
        EXPECT_FLOAT_EQ(params.scale[0], 0.8f * c.fit);
        EXPECT_FLOAT_EQ(params.scale[1], 0.5f * c.fit);
    }
}

// A fixture that supplies a GPU queue for selecting and uploading textures.
class PatchSelection : public GpuTest {};

TEST_F(PatchSelection, DustOfFourTakesTwoSmallestAndOneOfTheNextClass) {
    PatchKernelImpl impl = impl_for("dust");
    ASSERT_EQ(impl.patch_count(), 4u);
    // Four dust patches take three textures: two of area 256 and one of area 1024.
    select_patch_textures(impl, queue());
    EXPECT_EQ(selected_areas(impl), (std::map<std::uint64_t, int>{{256, 2}, {1024, 1}}));
    // A complete selection is not redone.
    const auto first = impl.textures;
    // A second call on a complete selection keeps the same texture pointers.
    select_patch_textures(impl, queue());
    EXPECT_EQ(impl.textures, first);
}

TEST_F(PatchSelection, SizeBalanceSpreadsOverTheClasses) {
    struct balance_case {
        const char* name;
        float size_balance, amount;
        std::map<std::uint64_t, int> areas;
    };
    const balance_case cases[] = {
        {"0: the smallest class only", 0.0f, 5.0f, {{256, 5}}},
        {"100: every class alike", 100.0f, 8.0f, {{256, 2}, {1024, 2}, {4096, 2}, {16384, 2}}},
        // Weights 1, 0.5, 0: shares 10 and 5 of 15; u = floor(100 / 15) = 6 and floor(50 / 15) = 3.
        {"50: half as many of the next class", 50.0f, 10.0f, {{256, 6}, {1024, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchKernelImpl impl = impl_for("dust");
        states::PatchState state = impl.state;
        state.size_balance.value = c.size_balance;
        state.amount.value = c.amount;
        impl.reset(state);
        select_patch_textures(impl, queue());
        EXPECT_EQ(selected_areas(impl), c.areas);
    }
}

TEST_F(PatchSelection, AmountJitterTakesBetweenHalfAndAllOfEachShare) {
    PatchKernelOptions options;
    options.amount_jitter = true;
    // Twenty rounds because each selection draws its own jitter.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        PatchKernelImpl impl = impl_for("dust", options);
        states::PatchState state = impl.state;
        state.size_balance.value = 100.0f;
        state.amount.value = 8.0f;
        impl.reset(state);
        select_patch_textures(impl, queue());
        // Each class's share is floor(m x 8 / 32) with m in 4 .. 8: 1 or 2.
        for (const auto& [area, count] : selected_areas(impl)) {
            EXPECT_GE(count, 1) << area;
            EXPECT_LE(count, 2) << area;
        }
        // The jittered total stays within the amount of 8.
        EXPECT_LE(impl.textures.size(), 8u);
    }
}

TEST_F(PatchSelection, NothingToCountNothingSelected) {
    PatchKernelImpl impl = impl_for("hairs");
    states::PatchState state = impl.state;
    // A factor of 0.01 leaves hairs with no patch to count, so nothing is selected.
    state.amount_factor = 0.01f;
    impl.reset(state);
    select_patch_textures(impl, queue());
    EXPECT_TRUE(impl.textures.empty());
    // Without a bundle, a positive amount still selects nothing rather than failing.
    PatchKernelImpl no_bundle;
    no_bundle.state.amount.value = 4.0f;
    select_patch_textures(no_bundle, queue());
    EXPECT_TRUE(no_bundle.textures.empty());
}

TEST_F(PatchSelection, FrozenSelectionsRepeat) {
    PatchKernelOptions options;
    options.freeze = true;
    // Each call builds a fresh implementation with the same state; freeze alone makes the picks
    // repeat.
    auto select = [&] {
        PatchKernelImpl impl = impl_for("scratches", options);
        states::PatchState state = impl.state;
        state.amount.value = 6.0f;
        state.scale.value = 37.0f; // a key no other test freezes
        impl.reset(state);
        select_patch_textures(impl, queue());
        return impl.textures;
    };
    const auto first = select();
    EXPECT_FALSE(first.empty());
    // Three more calls stand in for later frames.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(select(), first) << frame;
}

} // namespace
} // namespace korvell::impl
