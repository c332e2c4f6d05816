/*
 * Tests patch_box, the frame rectangle that should hold every pixel a patch can change. The first
 * test draws 400 random parameter sets, runs the host patch model on each frame pixel, and
 * requires every pixel that changes to lie inside the box. It also requires more than 10,000
 * changes in all, so the check cannot pass by changing nothing. The second test pins the box of a
 * centred patch and checks that unreachable or non-finite placements and an empty frame give no
 * box.
 */
#include "framework/damage/PatchNxKernel.h"

#include "framework/damage/WarpMatrix.h"
#include "tests/framework/damage/HostPatch.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace korvell::impl {
namespace {

using test::HostImage;

/// Random parameters as the patch controller draws them, over the whole range of the settings.
patch_params_t random_params(std::mt19937& engine, float viewport) {
    // The centre spans -0.1 to 1.1 and the scale 0.05 to 2.5, so some draws hang over the frame
    // edge and some cover far more than it.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), scale(0.05f, 2.5f), flat(-3.0f, 3.0f);
    // Corner offsets have mean -0.2 and standard deviation 0.2, so most warps push the corners
    // outward.
    std::normal_distribution<float> corner(-0.2f, 0.2f);
    patch_params_t p;
    p.position = {unit(engine) * 1.2f - 0.1f, unit(engine) * 1.2f - 0.1f};
    p.scale = {scale(engine), scale(engine)};
    p.viewport_scale = viewport;
    p.angle = flat(engine);
    WarpCorners corners;
    for (float& c : corners) c = corner(engine);
    // About one draw in five builds the matrix with warping off.
    p.warp = make_warp_matrix(corners, unit(engine) < 0.8f);
    p.opacity = 1.0f;
    p.chromaticity = unit(engine);
    p.flip_horizontal = unit(engine) < 0.5f;
    p.flip_vertical = unit(engine) < 0.5f;
    p.inverse = unit(engine) < 0.3f;
    return p;
}

TEST(patch_box, HoldsEveryPixelThePatchChanges) {
    std::mt19937 engine(17);
    constexpr int width = 96, height = 64;
    const HostImage frame = test::random_host_image(width, height, 1, 0.1f, 0.8f);
    // Pictures without black pixels: every pixel the transform reaches changes the frame.
    const HostImage pictures[] = {test::random_host_image(16, 16, 2, 0.2f, 1.0f),
                                  test::random_host_image(12, 40, 3, 0.2f, 1.0f)};
    int changed = 0;
    for (int round = 0; round < 400; ++round) {
        const HostImage& picture = pictures[round % 2];
        // Every third round uses a viewport scale of 0.3, so small viewports are covered as well.
        const patch_params_t p = random_params(engine, round % 3 == 0 ? 0.3f : 1.0f);
        const auto box = patch_box(p, static_cast<std::uint64_t>(picture.width), static_cast<std::uint64_t>(picture.height),
                                   width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto c = test::host_patch(picture, frame.at(x, y), x, y, width, height, nullptr, p, true);
                // Only pixels whose colour differs from the frame count, so black or transparent
                // parts of a patch cannot make the test fail.
                if (*c == frame.at(x, y)) continue;
                ++changed;
                // An empty box holds no pixel, so any change at all with no box fails the
                // assertion.
                const bool inside = box && x >= static_cast<int>(box->x) && y >= static_cast<int>(box->y) &&
                                    x < static_cast<int>(box->x + box->width) && y < static_cast<int>(box->y + box->height);
                ASSERT_TRUE(inside) << "round " << round << ": pixel (" << x << ", " << y << ") changes outside the box";
            }
    }
    // This guards against a run where patches almost never touch the frame and the inside check
    // proves nothing.
    EXPECT_GT(changed, 10000);
}

TEST(patch_box, StaysInTheFrameAndIsEmptyWherePatchesCannotBe) {
    patch_params_t p;
    p.position = {0.5f, 0.5f};
    p.scale = {1.0f, 1.0f};
    p.viewport_scale = 1.0f;
    p.warp = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A 16 x 16 picture at the centre of a 40 x 30 frame at scale 1 spans 20 ± 8 across and 15 ± 8
    // down.
    const auto box = patch_box(p, 16, 16, 40, 30);
    ASSERT_TRUE(box);
    EXPECT_LE(box->x + box->width, 40u);
    EXPECT_LE(box->y + box->height, 30u);
    // The picture covers 12 to 28 across, 7 to 23 down; the box adds a little room.
    EXPECT_LE(box->x, 12u);
    EXPECT_GE(box->x + box->width, 28u);
    // The upper bound keeps the box tight around the drawn patch rather than a wide margin.
    EXPECT_LT(box->width, 26u) << "the drawn patch, not the whole examined box";

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct empty_case {
        const char* name;
        patch_params_t params;
    };
    // Each case changes one field of the working parameters, so only that field can empty the box.
    patch_params_t far = p, not_a_number = p, infinite = p;
    far.position = {3.0f, 0.5f};
    not_a_number.position = {nan, 0.5f};
    infinite.scale = {inf, 1.0f};
    for (const auto& c : {empty_case{"far outside", far}, empty_case{"position not a number", not_a_number},
                          empty_case{"an infinite scale", infinite}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(patch_box(c.params, 16, 16, 40, 30));
    }
    // A frame with zero width gives no box even though the patch itself is valid.
    EXPECT_FALSE(patch_box(p, 16, 16, 0, 30)) << "an empty frame";
}

} // namespace
} // namespace korvell::impl
