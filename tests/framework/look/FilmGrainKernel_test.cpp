// The film grain: the resampler against a host model over a known grain field, the whole kernel
// where the grain is masked away (then it is deterministic), and grain statistics.
#include "framework/look/FilmGrainGenerator.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmGrainKernelImpl.h"
#include "framework/look/GrainSettings.h"
#include "framework/look/GrainTimer.h"
#include "framework/look/OpticalResolution.h"
#include "framework/look/grain_texture_cache.h"
#include "gpu/filters/FastBlur.h"
#include "tests/framework/look/HostGrain.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace korvell {
namespace {

using test::GpuTest;
using test::rgba;

/// A State whose canvas is twice the frame: a small grain field for small frames.
State small_canvas(std::size_t width, std::size_t height) {
    // Only the canvas is set; the other grain options keep their defaults.
    State state;
    state.grain_options.canvas_size = {2.0f * static_cast<float>(width), 2.0f * static_cast<float>(height)};
    return state;
}

// Takes the weights the kernel itself derives from the options, so the host model uses the same
// amount and tonal weights.
test::grain_weights weights_of(const states::Grain& grain) {
    const auto blend = film_grain_blend_arguments(grain);
    return {blend.amount, blend.shadows, blend.midtones, blend.highlights};
}

class FilmGrainResampler : public GpuTest {};

struct resampler_case {
    const char* name;
    float scale, amount, shadows;
    // These two fields give the mask size; zero means no mask.
    int mask_width, mask_height; // 0: no mask
};

// Compares the resampler on its own, given a ready grain field and an optional mask, against the
// host model test::film_grain_resampled, pixel by pixel.
TEST_F(FilmGrainResampler, FollowsTheHostModel) {
    // Rows that end in a partial work item of sixteen lanes.
    constexpr int width = 61, height = 5;
    // A ramp past black and white (the shadows' power of a negative component must stay finite)
    // with alpha from 0.25 to 1.
    const test::HostImage frame{width, height, test::ramp_pixels(-0.2f, 1.3f, width, height)};
    // A random 100 x 9 field used in place of the generated grain, so the expected values can be
    // computed on the host.
    const auto field = test::random_host_image(100, 9, 4, 0.1f, 0.9f);
    const auto field_texture = test::upload(queue(), field);
    // The masks are either the frame's own size or a smaller 16 x 3 that must be sampled up; scale
    // runs from 1 to 48.
    const resampler_case cases[] = {
        {"defaults, no mask", 1.0f, 20.0f, 50.0f, 0, 0},
        {"mask of the frame's size", 1.0f, 20.0f, 50.0f, width, height},
        {"smaller mask, sampled", 1.0f, 60.0f, 50.0f, 16, 3},
        {"coarsest pattern", 48.0f, 100.0f, 100.0f, 0, 0},
        {"middle pattern", 20.0f, 0.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.grain_options.scale.value = c.scale;
        state.grain_options.amount.value = c.amount;
        state.grain_options.shadows.value = c.shadows;
        // Without a mask, both the host optional and the texture stay empty, so host and kernel
        // see the same case.
        std::optional<test::HostImage> mask;
        std::shared_ptr<TextureHolder> mask_texture;
        if (c.mask_width > 0) {
            mask = test::random_host_image(c.mask_width, c.mask_height, 6);
            mask_texture = test::upload(queue(), *mask);
        }
        test::frame f(queue(), width, height, frame.pixels);
        impl::FilmGrainKernelImpl resampler(queue(), state, false, f.source, f.destination, field_texture, mask_texture,
                                            true, "");
        const auto out = test::run(resampler);
        // The host gets the scale exactly as film_grain_blend_arguments computes it from the
        // slider.
        const float scale = film_grain_blend_arguments(state.grain_options).scale;
        test::expect_pixels(out, width, height, 2e-5f, [&](int x, int y) {
            return std::optional<rgba>(test::film_grain_resampled(frame, field, mask, scale, weights_of(state.grain_options),
                                                                  x, y, width, height));
        });
    }
}

// Given no mask, process binds a 1 x 1 mask in the source's pixel format (float16 here), even
// though the destination uses the default format.
TEST_F(FilmGrainResampler, WithoutAMaskBindsOneTexelOfTheSourcesFormat) {
    const auto source = TextureHolder::Make(queue(), test::desc_2d(8, 4, TextureDesc::PixelFormat::float16));
    const auto destination = TextureHolder::Make(queue(), test::desc_2d(8, 4));
    const auto field = TextureHolder::Make(queue(), test::desc_2d(16, 8, TextureDesc::PixelFormat::float16));
    impl::FilmGrainKernelImpl resampler(queue(), State{}, false, source, destination, field, nullptr, true, "");
    resampler.process();
    ASSERT_NE(resampler.get_mask(), nullptr);
    EXPECT_EQ(resampler.get_mask()->get_width(), 1u);
    EXPECT_EQ(resampler.get_mask()->get_height(), 1u);
    EXPECT_EQ(resampler.get_mask()->get_pixel_format(), TextureDesc::PixelFormat::float16);
}

// When source and destination are the same texture, the resampler throws from process. With its
// boolean argument true, it throws already in the constructor.
TEST_F(FilmGrainResampler, NeverReadsTheImageItWrites) {
    const auto texture = TextureHolder::Make(queue(), test::desc_2d(8, 4));
    const auto field = TextureHolder::Make(queue(), test::desc_2d(16, 8));
    impl::FilmGrainKernelImpl resampler(queue(), State{}, false, texture, texture, field, nullptr, true, "");
    EXPECT_THROW(resampler.process(), std::runtime_error);
    EXPECT_THROW(impl::FilmGrainKernelImpl(queue(), State{}, true, texture, texture, field, nullptr, true, ""),
                 std::runtime_error)
        << "the kernel source has no 8-bit forms";
}

class FilmGrainKernelTest : public GpuTest {
protected:
    /// A frame of black, grey and white thirds.
    static std::vector<float> thirds(std::size_t width, std::size_t height) {
        std::vector<float> pixels;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                const float v = x < width / 3 ? 0.0f : x < 2 * width / 3 ? 0.5f : 1.0f;
                pixels.insert(pixels.end(), {v, v, v, 1.0f});
            }
        return pixels;
    }

    // A 2 x 2 RGBA mask of zeros (16 floats), smaller than any frame here.
    std::shared_ptr<TextureHolder> black_mask() const { return test::upload(queue(), 2, 2, std::vector<float>(16, 0.0f)); }
};

// Resolution factor 100 means nothing is softened. Under a zero mask the grain value is 0.5, so
// the output is the tonal overlay of the input with that grain, blended normally at opacity 0.5.
TEST_F(FilmGrainKernelTest, UnderAZeroMaskTheGrainIsNeutral) {
    constexpr std::size_t width = 48, height = 8;
    State state = small_canvas(width, height);
    state.grain_options.resolution_factor.value = 100.0f; // finest: nothing to soften
    test::frame f(queue(), width, height, thirds(width, height));
    FilmGrainKernel grain(queue(), state, f.source, f.destination, true, "");
    grain.assign_overscan_mask(black_mask());
    const auto out = test::run(grain);
    const auto w = weights_of(state.grain_options);
    // Neutral grain (0.5) leaves only the shadow bell's lift towards rgb^0.8, as everywhere else.
    test::expect_frame(out, f, 2e-6f, [&](std::size_t i) {
        const rgba in = f.at(i);
        const auto c = test::grain_tonal_overlay({in[0], in[1], in[2]}, {0.5f, 0.5f, 0.5f}, w, 0.0f);
        return test::blend_normal(in, {c[0], c[1], c[2], 0.5f});
    });
    // Pure black and pure white come out exactly unchanged, while mid grey only needs to stay
    // within 1e-3.
    EXPECT_EQ(test::pixel(out, width, 2, 3), (rgba{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(test::pixel(out, width, width - 2, 3), (rgba{1.0f, 1.0f, 1.0f, 1.0f}));
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(test::pixel(out, width, width / 2, 3)[k], 0.5f, 1e-3f) << "mid grey stays, channel " << k;
}

// The timer is seeded with 7 just before each run, so the run without a mask and the run under an
// all-white mask draw the same grain.
TEST_F(FilmGrainKernelTest, UnderAWhiteMaskAsWithoutAMask) {
    constexpr std::size_t width = 48, height = 8;
    State state = small_canvas(width, height);
    test::frame f(queue(), width, height, thirds(width, height));
    const auto run_with = [&](const std::shared_ptr<TextureHolder>& mask) {
        FilmGrainKernel grain(queue(), state, f.source, f.destination, true, "");
        if (mask) grain.assign_overscan_mask(mask);
        film_grain_timer().seed(7);
        return test::run(grain);
    };
    const auto unmasked = run_with(nullptr);
    const auto white = run_with(test::upload(queue(), width, height, std::vector<float>(width * height * 4, 1.0f)));
    ASSERT_EQ(white.size(), unmasked.size());
    for (std::size_t i = 0; i < white.size(); ++i) ASSERT_NEAR(white[i], unmasked[i], 1e-6f) << i;
    // channel_moments returns (mean, spread). A green spread above 1e-3 shows the two outputs
    // compared are not both flat.
    EXPECT_GT(test::channel_moments(unmasked, 1).second, 1e-3) << "grain to compare";
}

TEST_F(FilmGrainKernelTest, MaskPicture) {
    // A grey ramp under a mask with holes along both sides and down the middle (mid grey); the
    // change the grain makes is stretched four times so that a person sees where it goes.
    constexpr std::size_t width = 512, height = 256;
    std::vector<float> frame, mask;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float v = static_cast<float>(x) / static_cast<float>(width - 1);
            frame.insert(frame.end(), {v, v, v, 1.0f});
            // Holes cover the 48 columns at each edge and columns 232 to 279, only in bands where
            // y / 24 is even (rows 0 to 23, 48 to 71, and so on).
            const bool hole = (x < 48 || x >= width - 48 || (x >= 232 && x < 280)) && (y / 24) % 2 == 0;
            const float m = hole ? 0.0f : 1.0f;
            mask.insert(mask.end(), {m, m, m, 1.0f});
        }
    test::frame f(queue(), width, height, frame);
    State state = small_canvas(width, height);
    state.grain_options.amount.value = 100.0f;
    FilmGrainKernel grain(queue(), state, f.source, f.destination, true, "");
    grain.assign_overscan_mask(test::upload(queue(), width, height, mask));
    auto out = test::run(grain);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i % 4 != 3) out[i] = frame[i] + (out[i] - frame[i]) * 4.0f;
    // The picture goes into KORVELL_PICTURES_DIR/grain for a person to view; the test only
    // requires the write to succeed.
    EXPECT_TRUE(test::write_picture(std::string(KORVELL_PICTURES_DIR) + "/grain", "mask_after", static_cast<int>(width),
                                    static_cast<int>(height), out));
    // Inside a hole every row of a column is alike (no grain there; the softening leaves the
    // last bits), and mid grey keeps its level.
    for (const std::size_t x : {20u, 255u})
        for (std::size_t y = 1; y < 24; ++y)
            EXPECT_NEAR(test::pixel(out, width, x, y)[1], test::pixel(out, width, x, 0)[1], 1e-5f) << x << ", " << y;
    // (The shadow bell lifts mid grey by 0.002 at amount 100; a zero grain took it to 0.3.)
    EXPECT_NEAR(test::pixel(out, width, 255, 12)[1], frame[(12 * width + 255) * 4 + 1], 4.0f * 3e-3f);
}

// Checks that grain appears only where the mask is white.
TEST_F(FilmGrainKernelTest, TheMaskConfinesTheGrain) {
    constexpr std::size_t width = 48, height = 32;
    test::frame f(queue(), width, height, std::vector<float>(width * height * 4, 0.5f));
    // White on the left half, black on the right, at the frame's size.
    std::vector<float> mask(width * height * 4);
    for (std::size_t i = 0; i < width * height; ++i)
        for (std::size_t k = 0; k < 4; ++k) mask[i * 4 + k] = i % width < width / 2 ? 1.0f : 0.0f;
    FilmGrainKernel grain(queue(), small_canvas(width, height), f.source, f.destination, true, "");
    grain.assign_overscan_mask(test::upload(queue(), width, height, mask));
    const auto out = test::run(grain);
    std::vector<float> left, right;
    for (std::size_t i = 0; i < width * height; ++i) {
        auto& half = i % width < width / 2 ? left : right;
        half.insert(half.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4),
                    out.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4));
    }
    EXPECT_GT(test::channel_moments(left, 1).second, 1e-3) << "grain inside the gate";
    // Exactly zero spread: under the black half, the flat grey input comes out flat.
    EXPECT_EQ(test::channel_moments(right, 1).second, 0.0) << "none outside";
}

// Steps through amounts 0, 50 and 100. Since last_spread starts at 0, even amount 0 must give a
// nonzero spread, and each later spread must beat the one before it by 1.5 times.
TEST_F(FilmGrainKernelTest, GreyKeepsItsMeanAndGrainGrowsWithAmount) {
    constexpr std::size_t width = 64, height = 48;
    test::frame f(queue(), width, height, std::vector<float>(width * height * 4, 0.5f));
    double last_spread = 0.0;
    for (const float amount : {0.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(amount);
        State state = small_canvas(width, height);
        state.grain_options.amount.value = amount;
        FilmGrainKernel grain(queue(), state, f.source, f.destination, true, "");
        const auto out = test::run(grain);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto [mean, spread] = test::channel_moments(out, k);
            EXPECT_NEAR(mean, 0.5, 0.02) << k << " (a 64 x 48 field of grain clumps averages out only so far)";
            EXPECT_GT(spread, last_spread * 1.5) << k;
        }
        // Input alpha 0.5 comes out as exactly 0.75 on every texel, that is 0.5 + 0.5 × 0.5.
        EXPECT_EQ(test::channel_moments(out, 3), (std::pair<double, double>{0.75, 0.0})) << "alpha 0.5 + 0.5 a";
        last_spread = test::channel_moments(out, 1).second;
    }
    EXPECT_GT(last_spread, 0.01);
}

// The cache is cleared first, so everything in it after the first run was made by this kernel.
TEST_F(FilmGrainKernelTest, ConsecutiveFramesDifferAndReuseTheirField) {
    constexpr std::size_t width = 40, height = 30;
    test::frame f(queue(), width, height, std::vector<float>(width * height * 4, 0.4f));
    auto& cache = grain_texture_cache_instance();
    cache.clear();
    FilmGrainKernel grain(queue(), small_canvas(width, height), f.source, f.destination, true, "");
    const auto first = test::run(grain);
    const std::size_t kept = cache.size();
    const std::uint64_t bytes = cache.bytes();
    // The canvas is twice the 40 x 30 frame, so 80 x 60 texels at four half-float channels, which
    // is 8 bytes each.
    EXPECT_GE(bytes, 80u * 60 * 8) << "an 80 x 60 half-float field";
    const auto second = test::run(grain);
    EXPECT_NE(first, second);
    EXPECT_EQ(cache.size(), kept) << "the second frame made no texture";
    EXPECT_EQ(cache.bytes(), bytes);
    std::size_t same = 0;
    for (std::size_t i = 0; i < first.size(); i += 4) same += first[i] == second[i] ? 1 : 0;
    // Fewer than a tenth of the red values may repeat between the two frames.
    EXPECT_LT(same, width * height / 10);
}

// Unlike the resampler on its own, FilmGrainKernel runs with one texture as both source and
// destination, and still matches the masked formula.
TEST_F(FilmGrainKernelTest, InPlaceAndAcrossSizesAsFromACopy) {
    constexpr std::size_t width = 48, height = 8;
    State state = small_canvas(width, height);
    state.grain_options.resolution_factor.value = 100.0f;
    const auto pixels = test::ramp_pixels(0.0f, 1.0f, width, height);
    const test::HostImage image{static_cast<int>(width), static_cast<int>(height), pixels};
    const auto w = weights_of(state.grain_options);
    // Under the zero mask the grain is neutral, so each texel follows the same overlay and blend
    // as in UnderAZeroMaskTheGrainIsNeutral.
    const auto masked = [&](const rgba& in) {
        const auto c = test::grain_tonal_overlay({in[0], in[1], in[2]}, {0.5f, 0.5f, 0.5f}, w, 0.0f);
        return test::blend_normal(in, {c[0], c[1], c[2], 0.5f});
    };

    const auto texture = test::upload(queue(), width, height, pixels);
    FilmGrainKernel in_place(queue(), state, texture, texture, true, "");
    in_place.assign_overscan_mask(black_mask());
    const auto out = test::run(in_place);
    test::expect_pixels(out, static_cast<int>(width), static_cast<int>(height), 2e-6f,
                        [&](int x, int y) { return std::optional<rgba>(masked(image.at(x, y))); });

    // A larger destination: the frame is resampled to it first.
    constexpr int dw = 70, dh = 11;
    // Filled with -1 so that any texel left unwritten fails the check. At 70 x 11 the destination
    // is larger than the 48 x 8 frame, and the expected values come from test::sampled.
    const auto destination = test::filled_texture(queue(), dw, dh, -1.0f);
    FilmGrainKernel resized(queue(), state, test::upload(queue(), width, height, pixels), destination, true, "");
    resized.assign_overscan_mask(black_mask());
    const auto big = test::run(resized);
    test::expect_pixels(big, dw, dh, 2e-5f,
                        [&](int x, int y) { return std::optional<rgba>(masked(test::sampled(image, x, y, dw, dh))); });
}

struct softening_case {
    const char* name;
    int type;
    // Resolution 0 is the coarsest setting and gives a wide blur.
    float resolution; // 0 is the coarsest: a wide blur
};

// Builds the softening separately with the same strength the kernel uses, then expects the kernel
// under a zero mask to equal neutral grain laid over that softened image.
TEST_F(FilmGrainKernelTest, SofteningRunsBeforeTheGrain) {
    constexpr std::size_t width = 40, height = 24;
    const auto image = test::random_host_image(static_cast<int>(width), static_cast<int>(height), 12);
    const softening_case cases[] = {{"optical", 0, 0.0f}, {"fast blur", 1, 0.0f}, {"fast blur, other type", 3, 40.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state = small_canvas(width, height);
        state.grain_options.resolution_type = c.type;
        state.grain_options.resolution_factor.value = c.resolution;
        // The strength must exceed 1, so the softening makes a visible difference to compare.
        const float strength = film_grain_strength(state.grain_options, 2.0f);
        ASSERT_GT(strength, 1.0f);

        // The softening on its own, as the kernel runs it.
        const auto source = test::upload(queue(), image);
        const auto softened = TextureHolder::Make(queue(), test::desc_2d(width, height));
        // Type 0 goes through OpticalResolution, with the strength in the first three channels and
        // 0 in the fourth; any other type uses a Gaussian FastBlur.
        if (c.type == 0)
            OpticalResolution(queue(), source, softened, DeresolutionOptions{{strength, strength, strength, 0.0f}},
                              ChannelsTransform{}, 0, true, "")
                .process();
        else
            FastBlur(queue(), source, softened, strength, FastBlur::gaussian_weights, true, "").process();
        const test::HostImage soft{static_cast<int>(width), static_cast<int>(height), test::download(softened)};

        test::frame f(queue(), width, height, image.pixels);
        FilmGrainKernel grain(queue(), state, f.source, f.destination, true, "");
        grain.assign_overscan_mask(black_mask());
        const auto out = test::run(grain);
        const auto w = weights_of(state.grain_options);
        test::expect_frame(out, f, 2e-5f, [&](std::size_t i) {
            const rgba in = soft.at(static_cast<int>(i % width), static_cast<int>(i / width));
            const auto g = test::grain_tonal_overlay({in[0], in[1], in[2]}, {0.5f, 0.5f, 0.5f}, w, 0.0f);
            return test::blend_normal(in, {g[0], g[1], g[2], 0.5f});
        });
    }
}

// With either texture missing, process writes nothing, and the destination keeps the frame's
// sentinel value everywhere.
TEST_F(FilmGrainKernelTest, WithoutBothTexturesNothingIsWritten) {
    test::frame f(queue(), 8, 4, std::vector<float>(8 * 4 * 4, 0.5f));
    FilmGrainKernel no_source(queue(), small_canvas(8, 4), nullptr, f.destination, true, "");
    no_source.process();
    FilmGrainKernel no_destination(queue(), small_canvas(8, 4), f.source, nullptr, true, "");
    no_destination.process();
    EXPECT_EQ(test::download(f.destination), std::vector<float>(8 * 4 * 4, test::frame::sentinel));
}

// The canvas stays at 5200 x 3100 through set_state, even though the new State asks for 100 x 100.
// Both the overscan_mask field and get_overscan_mask are empty.
TEST_F(FilmGrainKernelTest, StateUpdatesKeepTheCanvas) {
    State state;
    FilmGrainKernel grain(queue(), state, nullptr, nullptr, true, "");
    EXPECT_EQ(grain.get_canvas_size(), (states::Grain::Canvas{5200.0f, 3100.0f}));
    EXPECT_EQ(grain.overscan_mask, nullptr);
    EXPECT_EQ(grain.get_overscan_mask(), nullptr) << "the mixin of a consumer stays empty";
    state.grain_options.canvas_size = {100.0f, 100.0f};
    state.grain_options.is_colored = false;
    state.grain_options.scale.value = 30.0f;
    grain.set_state(state);
    EXPECT_EQ(grain.get_canvas_size(), (states::Grain::Canvas{5200.0f, 3100.0f}));
    // With is_colored false, the generator's colour option becomes 1; scale slider 30 becomes
    // generator scale 1.4.
    EXPECT_FLOAT_EQ(grain.get_generator_options().color, 1.0f);
    EXPECT_FLOAT_EQ(grain.get_generator_options().scale, 1.4f);
    EXPECT_EQ(grain.get_state().grain_options.scale.value, 30.0f);
}

// Runs the generator on its own into a 64 x 40 field filled with -9 beforehand; its source is a
// smaller 16 x 10 frame.
TEST_F(FilmGrainKernelTest, GeneratorWritesEveryTexelAroundHalf) {
    constexpr std::size_t width = 64, height = 40;
    const auto source = test::upload(queue(), 16, 10, std::vector<float>(16 * 10 * 4, 0.5f));
    const auto field = test::filled_texture(queue(), width, height, -9.0f);
    auto options = FilmGrainGenerator::Options::From(states::Grain{});
    options.color = 0.0f;
    FilmGrainGenerator generator(queue(), options, source, field, true, "");
    const auto out = test::run(generator);
    test::expect_overwritten(out, -9.0f);
    for (std::size_t i = 0; i < width * height; ++i) {
        // With colour 0 all three channels are equal, giving grey grain, and alpha is 1.
        ASSERT_EQ(out[i * 4 + 1], out[i * 4]) << "colour 0: grey grain";
        ASSERT_EQ(out[i * 4 + 2], out[i * 4]);
        ASSERT_EQ(out[i * 4 + 3], 1.0f);
    }
    const auto [mean, spread] = test::channel_moments(out, 0);
    EXPECT_NEAR(mean, 0.5, 0.05);
    EXPECT_GT(spread, 0.05);
    // Each run takes a new timer value, so two runs give different fields; a missing source makes
    // process throw.
    EXPECT_NE(test::run(generator), out) << "a new timer every run";
    EXPECT_THROW(FilmGrainGenerator(queue(), options, nullptr, field, true, "").process(), std::runtime_error);
}


TEST_F(FilmGrainKernelTest, GeneratorGivesTheOneLaneFieldSixteenTexelsAWorkItem) {
    // Rows with a partial work item at the end; the field's own size and a frame sampled up to
    // it. The hashes and the exactly divided positions are the one-lane kernel's (a position one
    // unit in the last place off would turn the clustered angle at random, a difference near 1).
    // What is left is the rounding of the rotated lattice positions, which the build's unsafe
    // maths may regroup otherwise in one form than the other: a unit in the last place of a
    // position up to 160 (1.5e-5) times the noise's steepest slope (gradients of up to 5 in x
    // and y), under 1e-4. The noise is continuous across lattice lines, so a position moved
    // into the next cell moves the value as little.
    struct lane_case {
        const char* name;
        std::uint32_t clustered, colored;
        float color;
        int source_width, source_height; // 0: the field's size
    };
    const lane_case cases[] = {
        {"clustered, coloured", 1, 1, 0.5f, 0, 0},
        {"clustered, grey, sampled frame", 1, 0, 1.0f, 11, 3},
        {"fixed angles, coloured, sampled frame", 0, 1, 1.0f, 12, 4},
    };
    // 211 = 13 × 16 + 3, so each row ends in a work item of three lanes.
    constexpr int width = 211, height = 7;
    const auto pixels = test::random_pixels(width * height, -0.25f, 1.25f, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = test::run_in_both_storages(
            queue(), width, height, pixels, [&](const void* q, const auto& source, const auto& destination) {
                FilmGrainGenerator::Options options;
                options.is_clustered = c.clustered;
                options.colored = c.colored;
                options.color = c.color;
                options.scale = 1.2f;
                options.rotation = 0.8f;
                const auto frame = c.source_width == 0
                                       ? source
                                       : test::upload(q, c.source_width, c.source_height,
                                                      test::random_pixels(c.source_width * c.source_height, 0.0f,
                                                                          1.0f, 4));
                // Seeded inside the factory, so both storages start from the same timer and the
                // only difference left is rounding.
                film_grain_timer().seed(77); // the same timer in both storages
                return std::make_shared<FilmGrainGenerator>(q, options, frame, destination, true, "");
            });
        EXPECT_LE(results.max_difference(), 1e-4f);
        // Records the largest difference for each case in the test report.
        RecordProperty(c.name, std::to_string(results.max_difference()));
    }
}

TEST_F(FilmGrainResampler, GivesTheOneLanePixelsSixteenTexelsAWorkItem) {
    // The same field and mask in both storages; the field is read at the same texels, so what is
    // left is the rounding of the tonal overlay.
    struct lane_case {
        const char* name;
        float scale;
        int mask_width, mask_height; // 0: no mask
    };
    const lane_case cases[] = {
        {"no mask", 1.0f, 0, 0},
        {"sampled mask", 1.0f, 23, 4},
        {"coarse pattern, mask of the frame's size", 30.0f, 211, 7},
    };
    // The same 211-wide rows with a three-lane last work item; the third case's mask matches the
    // frame's size.
    constexpr int width = 211, height = 7;
    const auto pixels = test::random_pixels(width * height, -0.25f, 1.25f, 8);
    const auto field = test::random_host_image(300, 11, 5, 0.1f, 0.9f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = test::run_in_both_storages(
            queue(), width, height, pixels, [&](const void* q, const auto& source, const auto& destination) {
                State state;
                state.grain_options.scale.value = c.scale;
                state.grain_options.amount.value = 80.0f;
                const auto mask = c.mask_width == 0 ? nullptr
                                                    : test::upload(q, c.mask_width, c.mask_height,
                                                                   test::random_pixels(c.mask_width * c.mask_height,
                                                                                       0.0f, 1.0f, 6));
                return std::make_shared<impl::FilmGrainKernelImpl>(q, state, false, source, destination,
                                                                   test::upload(q, field), mask, true, "");
            });
        // 1e-5 here, tighter than the generator's 1e-4, since only the overlay's rounding can
        // differ.
        EXPECT_LE(results.max_difference(), 1e-5f);
    }
}

} // namespace
} // namespace korvell
