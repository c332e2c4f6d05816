/*
 * Checks GateWeaveKernel, which scales, turns and moves a picture about its centre, against
 * host_weave, a host model in the same single-precision steps. Positions that land outside the
 * source must come out as opaque black. The weave fixture copies a Weave into State::gate_weave
 * and pre-fills the destination with a sentinel so that unwritten pixels show. It then runs the
 * kernel and downloads the result. Further tests cover the identity case, exact shifts, lane
 * counts, zero scale, a source of another size, in-place use, missing textures and a test card
 * saved as before and after pictures.
 */
#include "framework/gate/GateWeaveKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::rgba;
using test::upload;

// Mirrors State::gate_weave; the defaults (scale 1, no move, no turn) are the identity weave.
struct Weave {
    float scale = 1.0f, translate_x = 0.0f, translate_y = 0.0f, angle = 0.0f;
};

constexpr rgba opaque_black{0.0f, 0.0f, 0.0f, 1.0f};

/// The kernel's formula in the same single-precision steps, for a source of the destination's
/// size; nothing for a position within a rounding error of the frame's edge.
std::optional<rgba> host_weave(const HostImage& source, const Weave& w, int x, int y) {
    // Positions are made relative to the centre, and v is divided by the aspect so that the turn
    // happens in square units; rv is multiplied back afterwards. For 64 x 4 (aspect 16) at x = 32,
    // y = 0: u = 0, v = -0.5 / 16 = -0.03125, and with the identity weave rv = -0.5 and py = 0.
    const float width = static_cast<float>(source.width), height = static_cast<float>(source.height);
    const float aspect = width / height;
    float u = static_cast<float>(x) / width - 0.5f;
    float v = (static_cast<float>(y) / height - 0.5f) / aspect;
    u *= w.scale;
    v *= w.scale;
    const float c = std::cos(w.angle), s = std::sin(w.angle);
    const float ru = c * u + s * v;
    const float rv = (-s * u + c * v) * aspect;
    const float px = ru + w.translate_x + 0.5f, py = rv + w.translate_y + 0.5f;
    // Only positions within 1e-5 of an edge but not exactly on it are skipped, since the GPU's
    // rounding may put them on either side. A position exactly on the edge, such as py = 0 above,
    // is still compared.
    const auto near = [](float p, float edge) { return std::fabs(p - edge) < 1e-5f && p != edge; };
    if (near(px, 0.0f) || near(px, 1.0f) || near(py, 0.0f) || near(py, 1.0f)) return std::nullopt;
    // Past the frame on any side the kernel must give opaque black, not a clamped edge texel.
    if (px < 0.0f || px > 1.0f || py < 0.0f || py > 1.0f) return opaque_black;
    return source.linear(px, py);
}

class GateWeaveKernelTest : public GpuTest {
protected:
    /// Weaves `source` into a destination of the given size filled with `sentinel` first.
    std::vector<float> weave(const HostImage& source, const Weave& w, int width, int height, float sentinel = 7.0f) {
        State state;
        state.gate_weave.scale = w.scale;
        state.gate_weave.translate_x = w.translate_x;
        state.gate_weave.translate_y = w.translate_y;
        state.gate_weave.angle = w.angle;
        // The sentinel (7 by default) lies outside any sampled colour, so a pixel the kernel never
        // wrote cannot pass as a result.
        const auto output = test::filled_texture(queue(), width, height, sentinel);
        GateWeaveKernel(queue(), state, upload(queue(), source), output, false, "").process();
        return download(output);
    }
};

// The identity weave is checked against an independent per-pixel expectation rather than
// host_weave: each pixel must be the mean of itself and its left, upper and upper-left neighbours,
// within 1e-5.
TEST_F(GateWeaveKernelTest, NoWeaveIsTheMeanOfEachPixelAndItsUpperLeftNeighboursWithTheEdgeRepeated) {
    const HostImage source = test::random_host_image(64, 4, 1);
    const auto out = weave(source, {}, 64, 4);
    test::expect_pixels(out, 64, 4, 1e-5f, [&](int x, int y) -> std::optional<rgba> {
        // at() clamps, so the missing neighbours of the first row and column are the pixel itself.
        const rgba a = source.at(x, y), b = source.at(x - 1, y), c = source.at(x, y - 1), d = source.at(x - 1, y - 1);
        rgba mean{};
        for (std::size_t k = 0; k < 4; ++k) mean[k] = (a[k] + b[k] + c[k] + d[k]) / 4.0f;
        return mean;
    });
}

TEST_F(GateWeaveKernelTest, ATenthToTheRightShowsTheSourceATenthFurtherOnAndBlackWhereNothingIs) {
    const HostImage source = test::random_host_image(64, 4, 2);
    // translate_x 0.1 on 64 columns moves the picture by 6.4 columns.
    const auto out = weave(source, {1.0f, 0.1f, 0.0f, 0.0f}, 64, 4);
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        // Column x samples at x / 64 + 0.1, inside up to column 57 (57.6 is the edge).
        for (int x = 0; x < 58; ++x) {
            const rgba expected = source.linear(static_cast<float>(x) / 64.0f + 0.1f, static_cast<float>(y) / 4.0f);
            const rgba actual = test::pixel(out, 64, x, y);
            for (std::size_t k = 0; k < 4; ++k) ASSERT_NEAR(actual[k], expected[k], 1e-5f) << "column " << x;
        }
        // Column 58 samples at 58 / 64 + 0.1, about 1.006, which is past the right edge, so
        // columns 58 to 63 must be exactly opaque black.
        for (int x = 58; x < 64; ++x) EXPECT_EQ(test::pixel(out, 64, x, y), opaque_black) << "column " << x;
    }
}

TEST_F(GateWeaveKernelTest, MatchesTheHostModelAndWritesEveryPixel) {
    struct weave_case {
        const char* name;
        int width, height;
        Weave weave;
    };
    const float pi = std::numbers::pi_v<float>;
    // The cases include a scale of 1.4 that samples beyond all four edges, a quarter turn of a
    // non-square frame where the aspect handling matters, a zero scale, and a 37 x 5 frame whose
    // rows end partway through a work item.
    const weave_case cases[] = {
        {"no weave", 24, 16, {}},
        {"down and left", 24, 16, {1.0f, -0.15f, 0.2f, 0.0f}},
        {"every side out", 24, 16, {1.4f, 0.02f, -0.03f, 0.0f}},
        {"small turn", 24, 16, {1.0f, 0.0f, 0.0f, 0.3f}},
        {"quarter turn of a 16:9 frame", 32, 18, {1.0f, 0.0f, 0.0f, pi / 2.0f}},
        {"zoomed in, turned and moved", 32, 18, {0.8f, 0.01f, -0.02f, -0.05f}},
        {"zoomed out", 20, 20, {2.0f, 0.0f, 0.0f, 0.0f}},
        {"no size: one flat colour", 24, 16, {0.0f, 0.1f, -0.2f, 0.7f}},
        {"rows ending in part of a work item, odd height", 37, 5, {0.9f, 0.03f, -0.01f, 0.1f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage source = test::random_host_image(c.width, c.height, 3);
        const auto out = weave(source, c.weave, c.width, c.height);
        // expect_pixels returns how many pixels it compared. Pixels for which host_weave gives
        // nothing are skipped, so the next check requires more than 90% to be compared; for 24 x
        // 16 that is more than 345 of 384.
        const int compared = test::expect_pixels(out, c.width, c.height, 1e-4f, [&](int x, int y) {
            return host_weave(source, c.weave, x, y);
        });
        EXPECT_GT(compared, c.width * c.height * 9 / 10);
        // Every pixel, including the skipped ones, must have lost the sentinel.
        test::expect_overwritten(out, 7.0f);
    }
}

TEST_F(GateWeaveKernelTest, SixteenLanesGiveTheOneLanePixels) {
    State state;
    state.gate_weave.scale = 0.95f;
    state.gate_weave.translate_x = 0.02f;
    state.gate_weave.translate_y = -0.03f;
    state.gate_weave.angle = 0.05f;
    // The same 37 x 5 source and State are run through run_in_both_storages, and the two results
    // may differ by at most 1e-5; the largest difference is recorded as a test property.
    const auto results = test::run_in_both_storages(
        queue(), 37, 5, test::random_host_image(37, 5, 9).pixels,
        [&](const void* q, const auto& source, const auto& destination) {
            return std::make_shared<GateWeaveKernel>(q, state, source, destination, true, "");
        });
    EXPECT_LE(results.max_difference(), 1e-5f);
    RecordProperty("max_difference", std::to_string(results.max_difference()));
}

TEST_F(GateWeaveKernelTest, ZeroScaleGivesTheColourAtTheShiftedCentreEverywhere) {
    const HostImage source = test::random_host_image(24, 16, 4);
    // With scale 0 both u and v become 0, so px = 0.1 + 0.5 = 0.6 and py = -0.2 + 0.5 = 0.3, and
    // every pixel must be the source sampled there.
    const auto out = weave(source, {0.0f, 0.1f, -0.2f, 0.0f}, 24, 16);
    const rgba expected = source.linear(0.6f, 0.3f);
    for (int i = 0; i < 24 * 16; ++i)
        for (std::size_t k = 0; k < 4; ++k) ASSERT_NEAR(out[static_cast<std::size_t>(i) * 4 + k], expected[k], 1e-5f);
}

TEST_F(GateWeaveKernelTest, ASourceOfAnotherSizeIsResampledToTheDestinationFirst) {
    const HostImage source = test::random_host_image(40, 30, 5);
    const Weave w{0.9f, 0.05f, 0.0f, 0.2f};
    // The expected picture first resamples the 40 x 30 source bilinearly to the 24 x 16
    // destination with test::mapped, then applies host_weave to that resampled image.
    HostImage resampled{24, 16, std::vector<float>(24 * 16 * 4)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const rgba c = test::bilinear(source, test::mapped(x, 24, 40), test::mapped(y, 16, 30));
            std::copy(c.begin(), c.end(), &resampled.pixels[static_cast<std::size_t>(y * 24 + x) * 4]);
        }
    const auto out = weave(source, w, 24, 16);
    test::expect_pixels(out, 24, 16, 1e-4f, [&](int x, int y) { return host_weave(resampled, w, x, y); });
}

TEST_F(GateWeaveKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = test::random_host_image(24, 16, 6);
    const Weave w{1.1f, 0.03f, 0.04f, 0.1f};
    const auto separate = weave(source, w, 24, 16);
    State state;
    state.gate_weave.scale = w.scale;
    state.gate_weave.translate_x = w.translate_x;
    state.gate_weave.translate_y = w.translate_y;
    state.gate_weave.angle = w.angle;
    const auto texture = upload(queue(), source);
    // Built with no textures; process_textures later supplies one texture as both source and
    // destination, and the result must equal the separate-destination run exactly.
    GateWeaveKernel kernel(queue(), state, nullptr, nullptr, false, "");
    // The copy is taken at construction: later changes to the caller's State do not reach it.
    state.gate_weave.angle = 1.0f;
    kernel.process_textures(texture, texture);
    EXPECT_EQ(download(texture), separate);
}

TEST_F(GateWeaveKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 2, 2, 0.5f);
    // Construction succeeds without a texture; the runtime_error comes from process when either
    // side is null.
    EXPECT_THROW(GateWeaveKernel(queue(), State{}, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(GateWeaveKernel(queue(), State{}, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(GateWeaveKernelTest, TheCardLandsWhereTheHostWeavePutsItAndIsWrittenBeforeAndAfter) {
    constexpr int width = 480, height = 270;
    // A 480 x 270 test card is written to KORVELL_PICTURES_DIR as before and after pictures, then
    // held to the host model with the same 90% coverage rule.
    const HostImage card{width, height, test::test_card(width, height)};
    const Weave w{0.9f, 0.04f, -0.03f, 0.06f};
    const auto out = weave(card, w, width, height);
    test::write_before_after(KORVELL_PICTURES_DIR, "gate_weave", width, height, card.pixels, out);
    const int compared =
        test::expect_pixels(out, width, height, 1e-4f, [&](int x, int y) { return host_weave(card, w, x, y); });
    EXPECT_GT(compared, width * height * 9 / 10);
}

} // namespace
} // namespace korvell
