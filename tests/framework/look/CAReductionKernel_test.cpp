/*
 * Tests CAReductionKernel in three layers. The static settings are checked against the frame size
 * and the details value. Three GPU functions are each run alone and compared pixel by pixel with
 * host models. The whole kernel is then run on flat, random, fringed and UHD/HD frames. The
 * fixture's reduce builds a kernel from a State and hands it to run_kernel, which returns the
 * output as RGBA floats. Most whole-kernel checks compare against the host Lab round trip, because
 * even an unchanged pixel passes through Lab and back.
 */
#include "framework/look/CAReductionKernel.h"

#include "tests/framework/look/LookFrames.h"
#include "tests/framework/look/LookHostModels.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::HostImage;
using test::rgba;
namespace look = test::look;

// Fixture whose reduce runs the full kernel on one host image and returns its output as RGBA
// floats, four per pixel in row order.
class CAReductionKernelTest : public test::LookKernelTest {
protected:
    std::vector<float> reduce(const State& state, const HostImage& source, bool in_place = false) {
        // The textures are left null here; run_kernel gets the source image and the in_place flag,
        // and in_place true means one texture serves as both source and destination.
        CAReductionKernel kernel(queue(), state, nullptr, nullptr, false, "");
        return run_kernel(kernel, source, in_place);
    }
};

// Turns the reduction on at the given amount. Every other setting keeps its State default, so the
// details value stays nonzero unless a test clears it.
State with_amount(float amount) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = amount;
    return state;
}

// Expected output wherever the reduction moves nothing: RGB to Lab and back on the host with alpha
// kept. Conversion error therefore counts as agreement rather than as change.
rgba lab_round_trip(const rgba& c) {
    return look::with_alpha(test::lab_to_rgb(test::rgb_to_lab(look::rgb_of(c))), c[3]);
}

// Frames taller than 720 rows scale to 1280x720, so HD and UHD both give 1280x720, while 540 and
// 720 rows keep their size. Details 0, 50 and 100 give blur radii 0, 3 and 6, details 0, 0.75 and
// 1.5, and average sizes 1, 3 and 4.
TEST(CAReductionKernelSettings, WorkingSizeAndRadii) {
    struct settings_case {
        const char* name;
        int width, height;
        float details_value;
        std::uint64_t working_width, working_height;
        float blur_radius, details;
        std::size_t average_size;
    };
    const settings_case cases[] = {
        {"HD at the defaults", 1920, 1080, 50.0f, 1280, 720, 3.0f, 0.75f, 3},
        {"UHD at the defaults", 3840, 2160, 50.0f, 1280, 720, 3.0f, 0.75f, 3},
        {"540 rows keep their size", 960, 540, 50.0f, 960, 540, 3.0f, 0.75f, 3},
        {"720 rows keep their size", 1280, 720, 50.0f, 1280, 720, 3.0f, 0.75f, 3},
        {"details at the minimum", 1920, 1080, 0.0f, 1280, 720, 0.0f, 0.0f, 1},
        {"details at the maximum", 1920, 1080, 100.0f, 1280, 720, 6.0f, 1.5f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.input.ca_reduction.details.value = c.details_value;
        // settings reads only the State and a 2D descriptor of the frame, so no GPU work is needed
        // for this test.
        const auto s = CAReductionKernel::settings(
            state, test::desc_2d(static_cast<std::size_t>(c.width), static_cast<std::size_t>(c.height)));
        EXPECT_EQ(s.working.width, c.working_width);
        EXPECT_EQ(s.working.height, c.working_height);
        EXPECT_EQ(s.working.pixel_format, TextureDesc::PixelFormat::float32);
        // The default State gives amount 0.5 in every case, whatever the frame size or details.
        EXPECT_FLOAT_EQ(s.amount, 0.5f);
        EXPECT_FLOAT_EQ(s.blur_radius, c.blur_radius);
        EXPECT_FLOAT_EQ(s.details, c.details);
        EXPECT_EQ(s.average_size, c.average_size);
    }
}

// A basic size of zero, negative, NaN or infinite must not scale the frame: 1920x1080 stays
// 1920x1080 instead of dropping to 720 rows.
TEST(CAReductionKernelSettings, ABrokenBasicSizeKeepsTheFrameSize) {
    for (const float basic : {0.0f, -720.0f, NAN, INFINITY}) {
        SCOPED_TRACE(basic);
        State state;
        state.input.ca_reduction.basic_size = basic;
        const auto s = CAReductionKernel::settings(state, test::desc_2d(1920, 1080));
        EXPECT_EQ(s.working.width, 1920u);
        EXPECT_EQ(s.working.height, 1080u);
    }
}

// run_function runs one named GPU function directly: the path and blurred textures bind at indices
// 2 and 3, the amount at 4 and the 0.75 details at 5. Amounts 0, 0.5 and 1 cover no effect, half
// effect and full effect.
TEST_F(CAReductionKernelTest, OverlayMatchesTheHostModel) {
    const HostImage source = test::random_host_image(64, 4, 1);
    const HostImage edges = test::random_host_image(64, 4, 2, 0.0f, 0.6f);
    const HostImage highlights = test::random_host_image(64, 4, 3, 0.3f, 1.0f);
    const auto path = texture(edges), blurred = texture(highlights);
    for (const float amount : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(amount);
        const auto out = run_function("kernel_ca_reduction_overlay", &source, 64, 4, [&](CommandEncoder& e) {
            e.set(path, 2);
            e.set(blurred, 3);
            e.set(amount, 4);
            e.set(0.75f, 5);
        });
        // Every pixel is checked against look::ca_overlay with the same four inputs, within 2e-4.
        test::expect_pixels(out, 64, 4, 2e-4f, [&](int x, int y) -> std::optional<rgba> {
            return look::ca_overlay(source.at(x, y), edges.at(x, y), highlights.at(x, y), amount, 0.75f);
        });
    }
}

TEST_F(CAReductionKernelTest, ReductionMovesTheChromaTowardsTheAverageWhereThePathIsStrong) {
    // The path and the average come at half size and are sampled up, as the working copies are.
    const HostImage source = test::random_host_image(64, 4, 4);
    // Path and average are 32x2, half of the 64x4 source, so the host model samples them up with
    // look::sample at each output pixel.
    const HostImage path = test::random_host_image(32, 2, 5, 0.0f, 0.7f);
    const HostImage average = test::random_host_image(32, 2, 6);
    const auto path_texture = texture(path), average_texture = texture(average);
    const auto out = run_function("kernel_ca_reduction", &source, 64, 4, [&](CommandEncoder& e) {
        e.set(path_texture, 2);
        e.set(average_texture, 3);
    });
    // look::ca_reduction gets the source pixel and the up-sampled path and average at the same
    // position.
    test::expect_pixels(out, 64, 4, 2e-4f, [&](int x, int y) -> std::optional<rgba> {
        return look::ca_reduction(source.at(x, y), look::sample(path, 64, 4, x, y), look::sample(average, 64, 4, x, y));
    });
}

TEST_F(CAReductionKernelTest, SaturationMixTakesTheLightnessOfTheSourceAndTheChromaOfTheAverage) {
    const HostImage source = test::random_host_image(64, 4, 7);
    // Here the average is full size, so the host model reads it directly without sampling.
    const HostImage average = test::random_host_image(64, 4, 8);
    const auto average_texture = texture(average);
    const auto out =
        run_function("kernel_saturation_mix", &source, 64, 4, [&](CommandEncoder& e) { e.set(average_texture, 2); });
    test::expect_pixels(out, 64, 4, 2e-4f, [&](int x, int y) -> std::optional<rgba> {
        return look::saturation_mix(source.at(x, y), average.at(x, y));
    });
}

// A flat frame has no edge for the reduction to find, so even at amount 100 each pixel must equal
// its Lab round trip. The colours cover half alpha, pure white and pure black.
TEST_F(CAReductionKernelTest, AFlatFrameComesBackAsItsLabRoundTrip) {
    const rgba colours[] = {
        {0.9f, 0.3f, 0.5f, 1.0f}, {0.2f, 0.6f, 0.95f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    for (const rgba& colour : colours) {
        SCOPED_TRACE(testing::PrintToString(colour));
        const auto out = reduce(with_amount(100.0f), test::flat_image(48, 32, colour));
        const rgba expected = lab_round_trip(colour);
        test::expect_pixels(out, 48, 32, 2e-4f, [&](int, int) -> std::optional<rgba> { return expected; });
    }
}

// Amount 0 and details 0 each switch the effect off on their own, so a random frame must come back
// as its round trip under both states.
TEST_F(CAReductionKernelTest, WithoutAmountOrDetailsTheFrameComesBackAsItsLabRoundTrip) {
    const HostImage source = test::random_host_image(48, 32, 9);
    State no_amount = with_amount(0.0f);
    State no_details = with_amount(100.0f);
    // with_amount(100) sets details nowhere, so this line is the only difference from the default
    // details.
    no_details.input.ca_reduction.details.value = 0.0f;
    for (const State* state : {&no_amount, &no_details}) {
        const auto out = reduce(*state, source);
        test::expect_pixels(out, 48, 32, 2e-4f,
                            [&](int x, int y) -> std::optional<rgba> { return lab_round_trip(source.at(x, y)); });
    }
}

/// A dark frame with a white block on the left and a purple seam of two columns along its edge.
HostImage fringed_edge() {
    // Background is dark grey 0.1 over 96x48; columns 0 to 39 become white and columns 40 and 41
    // the purple seam, with alpha left at 1.
    HostImage image = test::flat_image(96, 48, {0.1f, 0.1f, 0.1f, 1.0f});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 42; ++x) {
            // Pixels are stored row-major with four floats each, so pixel (x, y) starts at (y * 96
            // + x) * 4.
            float* p = &image.pixels[(static_cast<std::size_t>(y) * 96 + static_cast<std::size_t>(x)) * 4];
            const bool seam = x >= 40;
            p[0] = seam ? 0.55f : 1.0f;
            p[1] = seam ? 0.15f : 1.0f;
            p[2] = seam ? 0.75f : 1.0f;
        }
    return image;
}

// Distance from the neutral axis in Lab: the hypotenuse of a and b. It is zero for greys, so the
// white and dark areas contribute none.
float chroma(const rgba& c) {
    const auto lab = test::rgb_to_lab(look::rgb_of(c));
    return std::hypot(lab[1], lab[2]);
}

TEST_F(CAReductionKernelTest, APurpleSeamBesideAHighlightLosesMostOfItsColourAndTheRestIsKept) {
    const HostImage source = fringed_edge();
    const auto out = reduce(with_amount(100.0f), source);
    // Rows 8 to 39 keep clear of the top and bottom borders. The seam columns must keep less than
    // half their source chroma, while column 10 (white) and column 80 (dark) must equal their
    // round trip.
    for (int y = 8; y < 40; ++y) {
        SCOPED_TRACE(y);
        for (const int x : {40, 41}) EXPECT_LT(chroma(test::pixel(out, 96, x, y)), 0.5f * chroma(source.at(x, y))) << x;
        // Away from the seam only the round trip is left.
        for (const int x : {10, 80}) {
            const rgba expected = lab_round_trip(source.at(x, y));
            const rgba actual = test::pixel(out, 96, x, y);
            for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 2e-4f) << x;
        }
    }
}

// The tolerance is 1e-6, far tighter than the 2e-4 used elsewhere, so black must map to exact
// black with alpha 1.
TEST_F(CAReductionKernelTest, BlackStaysBlack) {
    const auto out = reduce(with_amount(100.0f), test::flat_image(40, 30, {0.0f, 0.0f, 0.0f, 1.0f}));
    test::expect_pixels(out, 40, 30, 1e-6f, [](int, int) -> std::optional<rgba> {
        return rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
}

TEST_F(CAReductionKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const HostImage source = fringed_edge();
    // Exact equality: running with source and destination on one texture must not let pixels
    // already written feed later reads.
    EXPECT_EQ(reduce(with_amount(100.0f), source, true), reduce(with_amount(100.0f), source));
}

TEST_F(CAReductionKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::filled_texture(queue(), 4, 4, 0.5f);
    // In each expression one texture is present and the other is null, and either way the
    // expression must throw std::runtime_error.
    EXPECT_THROW(CAReductionKernel(queue(), State{}, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(CAReductionKernel(queue(), State{}, nullptr, texture, false, "").process(), std::runtime_error);
}

// Both frames give a 1280x720 working copy, per the settings test above. The UHD output halved
// must therefore match the HD output up to how the final pass samples the working copies.
TEST_F(CAReductionKernelTest, AUhdFrameAndItsHdHalfGiveTheSamePicture) {
    // Both work at 720 rows, so the HD picture is the UHD one at half size up to the final
    // pass's sampling of the working copies.
    const HostImage uhd = test::with_lateral_fringes(test::high_contrast_card(3840, 2160));
    const HostImage hd = test::half_size(uhd);
    // The UHD output is wrapped as a 3840x2160 host image so half_size can reduce it to HD for the
    // comparison.
    const auto from_uhd = test::half_size(HostImage{3840, 2160, reduce(with_amount(100.0f), uhd)});
    const auto from_hd = reduce(with_amount(100.0f), hd);
    EXPECT_LT(test::mean_difference(from_uhd.pixels, from_hd), 2e-3);
    // Far less than the effect itself changes.
    EXPECT_GT(test::mean_difference(hd.pixels, from_hd), 5.0 * test::mean_difference(from_uhd.pixels, from_hd));
}

} // namespace
} // namespace korvell
