/*
 * Checks that OverscanFrameKernel gives the same picture and mask as test::multi_pass, the
 * separate-pass reference, for the same picture, gate pieces and options. one_pass runs the kernel
 * into a pre-filled texture and downloads both results. random_pieces cuts random gate and
 * perforation pieces for a gate of a given size. The cases cover gates smaller and larger than the
 * frame, zoom, turned film, a pre-placed picture, the built-in gate at two scales, and agreement
 * between lane counts. Running with the same texture as source and destination must throw.
 */
#include "framework/gate/OverscanFrameKernel.h"

#include "core/StringHash.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanAssembler.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/gate/MultiPassOverscan.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::framed;
using test::GpuTest;
using test::largest_difference;
using test::multi_pass;
using test::rounding_tolerance;
using test::upload;

// Fills the output with 7.0 first, a value no random texel reaches, so any texel the kernel leaves
// unwritten differs from the reference. When no mask is made, it returns an empty framed after the
// failing expectation.
framed one_pass(const void* queue, const std::shared_ptr<TextureHolder>& picture,
                const OverscanAssembler::GatePieces& pieces, const OverscanFrameKernel::Options& options,
                const TextureDesc& destination) {
    const auto out = test::filled_texture(queue, static_cast<int>(destination.width),
                                          static_cast<int>(destination.height), 7.0f);
    OverscanFrameKernel kernel(queue, picture, out, pieces, options, true, "");
    kernel.process();
    EXPECT_NE(kernel.get_mask(), nullptr);
    if (!kernel.get_mask()) return {};
    // The mask always takes the destination's size, not the gate's.
    EXPECT_EQ(kernel.get_mask()->get_width(), destination.width);
    EXPECT_EQ(kernel.get_mask()->get_height(), destination.height);
    return {download(out), download(kernel.get_mask())};
}

class OverscanFrameKernelTest : public GpuTest {
protected:
    /// Random pieces of a gate of gate_width x gate_height, cut as the gate cache cuts them (outer
    /// quarters of the width, top and bottom quarters of the middle), and random perforation
    /// strips a fifth of the gate wide; every alpha in [0, 1], so the mask varies everywhere.
    OverscanAssembler::GatePieces random_pieces(int gate_width, int gate_height, unsigned seed) const {
        // For a 64 x 29 gate: side 16, middle 32, band 7, strip 12; std::max keeps every piece at
        // least one texel wide for tiny gates.
        const int side = std::max(1, gate_width / 4), middle = std::max(1, gate_width - 2 * side);
        const int band = std::max(1, gate_height / 4), strip = std::max(1, gate_width / 5);
        OverscanAssembler::GatePieces pieces;
        pieces.desc = desc_2d(static_cast<std::size_t>(gate_width), static_cast<std::size_t>(gate_height));
        pieces.gate_left = upload(queue(), test::random_host_image(side, gate_height, seed));
        pieces.gate_right = upload(queue(), test::random_host_image(side, gate_height, seed + 1));
        pieces.gate_top = upload(queue(), test::random_host_image(middle, band, seed + 2));
        pieces.gate_bottom = upload(queue(), test::random_host_image(middle, band, seed + 3));
        pieces.perforation_left = upload(queue(), test::random_host_image(strip, gate_height, seed + 4));
        pieces.perforation_right = upload(queue(), test::random_host_image(strip, gate_height, seed + 5));
        // r_offset.x is one minus the strip's share of the gate width, e.g. 1 - 12/64 = 0.8125.
        pieces.params.perforation.r_offset.x = 1.0f - static_cast<float>(strip) / static_cast<float>(gate_width);
        // Below zero: the exposure darkens the darker half only, a branch per texel.
        pieces.params.perforation.exposure = -0.5f;
        return pieces;
    }

    void expect_same_frame(const std::shared_ptr<TextureHolder>& picture, const OverscanAssembler::GatePieces& pieces,
                           const OverscanFrameKernel::Options& options, const TextureDesc& destination) {
        // The picture tolerance grows with the larger frame side, while the mask must match to
        // 1e-6.
        const framed before = multi_pass(queue(), picture, pieces, options, destination);
        const framed after = one_pass(queue(), picture, pieces, options, destination);
        EXPECT_LE(largest_difference(after.picture, before.picture),
                  rounding_tolerance(std::max(destination.width, destination.height)));
        EXPECT_LE(largest_difference(after.mask, before.mask), 1e-6f);
    }
};

TEST_F(OverscanFrameKernelTest, GivesThePictureAndTheMaskOfTheSeparatePasses) {
    struct frame_case {
        const char* name;
        int width, height;
        int gate_width, gate_height;
        float zoom, shift_x, shift_y;
        bool turned;
    };
    // No shift is 0: the last column's or row's position would fall on the frame's edge, where the
    // rounding of the transformation's turn by 0 decides between picture and black.
    static const frame_case cases[] = {
        {"a gate shorter than the frame: the picture continues above and below", 64, 36, 64, 29, 1.0f, 0.031f,
         -0.012f, false},
        {"the same frame at render scale 0.5", 32, 18, 32, 14, 1.0f, 0.031f, -0.012f, false},
        {"a gate larger than the frame both ways: cut about its centre", 48, 28, 61, 35, 1.0f, -0.02f, 0.006f, false},
        {"a gate taller only", 48, 28, 48, 33, 1.0f, 0.013f, 0.017f, false},
        {"a gate narrower than the frame: black beside it under the mirrored gate", 56, 30, 44, 30, 1.0f, 0.01f,
         -0.008f, false},
        {"a gate much shorter than the frame: it repeats more than once", 40, 40, 40, 11, 1.0f, 0.007f, 0.011f,
         false},
        {"the picture zoomed out: black around it", 64, 36, 64, 29, 0.71f, 0.044f, 0.021f, false},
        {"the picture zoomed in", 64, 36, 70, 38, 1.37f, -0.03f, 0.05f, false},
        {"horizontal film: turned, framed and turned back", 36, 64, 64, 29, 1.0f, 0.031f, -0.012f, true},
        {"horizontal film at render scale 0.5, zoomed out", 18, 32, 32, 14, 0.8f, -0.02f, 0.01f, true},
    };
    unsigned seed = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps of 10 keep each case's seeds apart: the picture uses seed and the six pieces use
        // seed + 1 to seed + 6.
        seed += 10;
        const auto picture = upload(queue(), test::random_host_image(c.width, c.height, seed));
        const auto pieces = random_pieces(c.gate_width, c.gate_height, seed + 1);
        const TextureDesc destination = desc_2d(static_cast<std::size_t>(c.width), static_cast<std::size_t>(c.height));
        // The options are zoom, shift, placed and turned; the picture here is not placed.
        expect_same_frame(picture, pieces, {c.zoom, {c.shift_x, c.shift_y}, false, c.turned}, destination);
    }
}

TEST_F(OverscanFrameKernelTest, APlacedPictureIsFramedAsItStands) {
    // The vignette's path: the picture comes placed (and shaded) at the frame's size, also turned.
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        const int width = turned ? 30 : 52, height = turned ? 52 : 30;
        // When turned, the placed picture is uploaded 52 wide by 30 tall, while the destination is
        // 30 by 52, so the picture is framed in its own orientation.
        const auto placed = upload(queue(), test::random_host_image(turned ? height : width, turned ? width : height, 7));
        const auto pieces = random_pieces(52, 25, 8);
        // Placed is true here, so the zoom of 0.5 and the shift are passed without being applied
        // to the picture.
        expect_same_frame(placed, pieces, {0.5f, {0.3f, 0.2f}, true, turned},
                          desc_2d(static_cast<std::size_t>(width), static_cast<std::size_t>(height)));
    }
}

TEST_F(OverscanFrameKernelTest, TheDefaultGateAtFullAndHalfScale) {
    // The built-in gate's own pieces, perforations shown: its masks have real holes.
    const auto definition = gate_repo_instance().get(string_hash("film_gates_academy_super_35mm_137"));
    ASSERT_NE(definition, nullptr);
    for (const std::size_t width : {std::size_t{1920}, std::size_t{960}}) {
        SCOPED_TRACE(width);
        // Gives 1080 for 1920 and 540 for 960.
        const std::size_t height = width * 9 / 16;
        const TextureDesc frame = desc_2d(width, height);
        states::Overscan overscan;
        overscan.enabled = true;
        const auto pieces = OverscanAssembler(queue(), frame, definition, overscan).pieces();
        ASSERT_TRUE(pieces.has_value());
        const auto picture = upload(queue(), test::random_host_image(static_cast<int>(width), static_cast<int>(height), 3));
        const framed before = multi_pass(queue(), picture, *pieces, {1.0f, {-0.016f, 0.0f}, false, false}, frame);
        const framed after = one_pass(queue(), picture, *pieces, {1.0f, {-0.016f, 0.0f}, false, false}, frame);
        EXPECT_LE(largest_difference(after.picture, before.picture), rounding_tolerance(width));
        EXPECT_LE(largest_difference(after.mask, before.mask), 1e-6f);
        // Holes show in the mask on both sides, and nowhere between the perforation strips (the
        // gate is as wide as the frame here).
        const std::size_t strip = pieces->perforation_left->get_width();
        ASSERT_EQ(pieces->desc.width, width);
        ASSERT_LT(2 * strip, width);
        float left = 1.0f, right = 1.0f, between = 1.0f, alpha = 1.0f;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                const float* m = &after.mask[(y * width + x) * 4];
                // Each texel's red goes to the left strip, the right strip or the part between;
                // holes must push both sides below 0.5, while the middle and every alpha stay
                // exactly 1.
                float& side = x < strip ? left : x >= width - strip ? right : between;
                side = std::min(side, m[0]);
                alpha = std::min(alpha, m[3]);
            }
        EXPECT_LT(left, 0.5f);
        EXPECT_LT(right, 0.5f);
        EXPECT_EQ(between, 1.0f);
        EXPECT_EQ(alpha, 1.0f);
    }
}

TEST_F(OverscanFrameKernelTest, SixteenLanesGiveTheOneLanePixels) {
    // A width that ends in a partial block of lanes, an odd height; the gate shorter and narrower
    // than the frame, so rows and columns that do not chain their taps are in the frame too.
    struct lane_case {
        const char* name;
        bool placed, turned;
        float zoom;
    };
    static const lane_case cases[] = {
        {"placed by zoom and shift", false, false, 0.83f},
        {"turned", false, true, 1.21f},
        {"a placed picture", true, false, 1.0f},
    };
    // 37 is not a multiple of 16 and 21 is odd.
    const int width = 37, height = 21;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OverscanFrameKernel::Options options{c.zoom, {0.013f, -0.021f}, c.placed, c.turned};
        // Turning swaps the frame's sides, and the pieces are made 6 narrower and 5 shorter than
        // the frame, e.g. 31 x 16 upright or 15 x 32 turned.
        const int frame_width = c.turned ? height : width, frame_height = c.turned ? width : height;
        const auto results = test::run_in_both_storages(
            queue(), width, height, test::random_host_image(width, height, 41).pixels,
            [&](const void* q, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination) -> std::shared_ptr<Kernel> {
                // The pieces in the storage of the run.
                return std::make_shared<OverscanFrameKernel>(q, source, destination,
                                                             random_pieces(frame_width - 6, frame_height - 5, 42),
                                                             options, true, "");
            });
        // Both runs must agree to 1e-5.
        EXPECT_LE(results.max_difference(), 1e-5f);
    }
}

TEST_F(OverscanFrameKernelTest, RefusesToReadWhatItWrites) {
    const auto frame = test::filled_texture(queue(), 16, 9, 0.5f);
    // The same texture serves as source and destination, with default options; process must refuse
    // with std::runtime_error.
    OverscanFrameKernel kernel(queue(), frame, frame, random_pieces(16, 8, 1), {}, true, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
