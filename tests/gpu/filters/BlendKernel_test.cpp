/*
 * Checks the GPU blend kernel against host reference formulas by uploading base, overlay and
 * optional mask textures, running BlendKernel into a new destination texture and downloading its
 * floats. Each texel's expected value comes from host_kernel_blend, which lays the overlay over
 * the base by the overlay's alpha and then applies the host blend with four per-channel weights:
 * the opacity repeated, or the mask texel times the opacity. Tests cover fixed values, every mode
 * over in-range and out-of-range pairs, division guards, setters, resampling of smaller overlays
 * and masks, lane parity and argument errors. The last fixture drives "kernel_overlay_image"
 * through a plain Kernel whose encode handler binds its arguments at slots 2 to 6.
 */
#include "gpu/filters/BlendKernel.h"

#include "gpu/runtime/Kernel.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostBlend.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::rgba;
using test::upload;

using namespace test::blend_modes;
using test::lum3;

rgba host_blend(const rgba& b, const rgba& o, int mode, const rgba& opacity) {
    return test::blend(b, o, mode, opacity);
}

/// "kernel_blend" per texel, with equal sizes: the overlay first laid over the base by its alpha.
rgba host_kernel_blend(const rgba& base, const rgba& overlay, int mode, const rgba& weights) {
    // The weights act per channel, so a mask can weigh red, green, blue and alpha apart; an
    // overlay alpha of 0 makes the mix return the base before the mode applies.
    return host_blend(base, test::mix(base, overlay, overlay[3]), mode, weights);
}

// Interleaves colours as RGBA floats, four per colour in order, which is the layout the uploads
// below are given.
std::vector<float> flatten(const std::vector<rgba>& colours) {
    std::vector<float> out;
    for (const auto& c : colours) out.insert(out.end(), c.begin(), c.end());
    return out;
}

class BlendKernelTest : public GpuTest {
protected:
    /// One row of texels, base i under overlay i, blended into a new texture.
    std::vector<float> run(const std::vector<rgba>& bases, const std::vector<rgba>& overlays, int mode, float opacity,
                           const std::vector<rgba>& mask = {}) {
        // Overlays and a non-empty mask are uploaded at the same n x 1 size, so each must hold n
        // colours.
        const std::size_t n = bases.size();
        const auto source = upload(queue(), n, 1, flatten(bases));
        const auto overlay = upload(queue(), n, 1, flatten(overlays));
        // An empty mask uploads nothing and passes nullptr, so the kernel blends without a mask.
        const auto mask_texture = mask.empty() ? nullptr : upload(queue(), n, 1, flatten(mask));
        const auto destination = TextureHolder::Make(queue(), desc_2d(n, 1));
        // Interpolation 0 is the bilinear read, but with equal sizes every read lands on its own
        // texel.
        BlendKernel(queue(), source, destination, overlay, mask_texture, opacity, mode, 0, true, "").process();
        return download(destination);
    }
};

TEST_F(BlendKernelTest, KnownValues) {
    struct known_case {
        const char* name;
        int mode;
        rgba base, overlay;
        float opacity;
        rgba expected;
    };
    // Mix at opacity 0.5 shows the opacity applied twice: 0.2 + (0.6 - 0.2) * 0.5 * 0.5 = 0.3. Add
    // gives 0.8 + 0.5 = 1.3, clamped to 1; the dark-base overlay gives 2 * 0.25 * 0.5 = 0.25.
    const known_case cases[] = {
        {"add clamps", Add, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1, {1, 1, 1, 1}},
        {"subtract clamps", Subtract, {0.2f, 0.6f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1, {0, 0.1f, 0.4f, 1}},
        {"normal opaque overlay is the overlay clamped", Normal, {0.3f, 0.3f, 0.3f, 1}, {1.5f, -0.2f, 0.4f, 1}, 1,
         {1, 0, 0.4f, 1}},
        {"min", Min, {0.2f, 0.8f, 0.5f, 1}, {0.6f, 0.4f, 0.5f, 1}, 1, {0.2f, 0.4f, 0.5f, 1}},
        {"max", Max, {0.2f, 0.8f, 0.5f, 1}, {0.6f, 0.4f, 0.5f, 1}, 1, {0.6f, 0.8f, 0.5f, 1}},
        {"mix half", Mix, {0.2f, 0.4f, 0.6f, 1}, {0.6f, 0.8f, 1.0f, 1}, 0.5f, {0.3f, 0.5f, 0.7f, 1}},
        {"overlay dark base multiplies", Overlay, {0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1,
         {0.25f, 0.25f, 0.25f, 1}},
        {"luminosity keeps base alpha", Luminosity, {0.2f, 0.2f, 0.2f, 0.5f}, {0.6f, 0.6f, 0.6f, 1}, 1,
         {0.6f, 0.6f, 0.6f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run({c.base}, {c.overlay}, c.mode, c.opacity);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-5f) << "channel " << k;
    }
}

TEST_F(BlendKernelTest, EveryModeMatchesTheHostFormulaOverValuePairs) {
    // Pairs inside and outside [0, 1], with partial alphas, so clipping and the alpha rules show.
    const std::vector<rgba> bases = {{0.1f, 0.5f, 0.9f, 1},   {0.8f, 0.2f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.0f, 1},
                                     {1.2f, 0.3f, -0.1f, 1}, {0.5f, 0.5f, 0.5f, 0.2f}, {0.95f, 0.9f, 0.1f, 1}};
    const std::vector<rgba> overlays = {{0.7f, 0.3f, 0.2f, 1},   {0.1f, 0.9f, 0.6f, 0.5f}, {1.0f, 1.0f, 1.0f, 1},
                                        {0.4f, 1.4f, 0.2f, 0.8f}, {0.0f, 0.2f, 0.9f, 0.0f}, {0.9f, 0.95f, 0.99f, 1}};
    // Modes are plain ints from 0 to mode_count - 1, so each mode the kernel declares is covered.
    for (int mode = 0; mode < BlendKernel::mode_count; ++mode)
        for (const float opacity : {1.0f, 0.35f}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " opacity " + std::to_string(opacity));
            const auto out = run(bases, overlays, mode, opacity);
            for (std::size_t i = 0; i < bases.size(); ++i) {
                // A scalar opacity becomes equal weights on all four channels.
                const rgba expected = host_kernel_blend(bases[i], overlays[i], mode, {opacity, opacity, opacity, opacity});
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(out[i * 4 + k], expected[k], 2e-5f) << "pair " << i << " channel " << k;
            }
        }
}

TEST_F(BlendKernelTest, OpacityZeroKeepsTheBaseColour) {
    const rgba base{0.3f, 0.6f, 0.9f, 0.7f};
    const rgba overlay{0.9f, 0.1f, 0.5f, 1.0f};
    for (int mode = 0; mode < BlendKernel::mode_count; ++mode) {
        SCOPED_TRACE(mode);
        const auto out = run({base}, {overlay}, mode, 0.0f);
        // Only the colour channels are compared here; alpha follows the rule below.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], base[k], 1e-6f);
        // Overlay, Add and Subtract make an opaque result; the others keep the base's alpha.
        const bool opaque = mode == Overlay || mode == Add || mode == Subtract;
        EXPECT_NEAR(out[3], opaque ? 1.0f : base[3], 1e-6f);
    }
}

TEST_F(BlendKernelTest, ClipColorPullsOutOfRangeColoursTowardsTheirLuminance) {
    // Colour mode puts the overlay's saturated hue at the base's luminance: setlum pushes the
    // blue component below zero, clipcolor brings it back keeping the luminance.
    const rgba base{0.2f, 0.2f, 0.2f, 1};
    const rgba overlay{1.0f, 1.0f, 0.0f, 1};
    const auto out = run({base}, {overlay}, Color, 1.0f);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_GE(out[k], -1e-6f);
        EXPECT_LE(out[k], 1.0f + 1e-6f);
    }
    EXPECT_NEAR(lum3(out[0], out[1], out[2]), 0.2f, 1e-5f);
    // The clip scales the colour about its luminance so that its lowest component lands exactly on
    // zero.
    EXPECT_NEAR(out[2], 0.0f, 1e-5f);
}

TEST_F(BlendKernelTest, OutOfRangeGreysStayFiniteInLuminosityAndColour) {
    // setlum of a grey gives a grey whose components all equal its luminance; above 1 or below 0
    // the clip would divide zero by zero. HDR highlights and negative greys must pass unchanged.
    struct grey_case {
        const char* name;
        int mode;
        rgba base, overlay;
        float expected;
    };
    const grey_case cases[] = {
        {"luminosity of an HDR grey overlay", Luminosity, {0.5f, 0.5f, 0.5f, 1}, {1.5f, 1.5f, 1.5f, 1}, 1.5f},
        {"luminosity of a negative grey overlay", Luminosity, {0.4f, 0.4f, 0.4f, 1}, {-0.5f, -0.5f, -0.5f, 1}, -0.5f},
        {"colour over an HDR grey base", Color, {2.0f, 2.0f, 2.0f, 1}, {0.3f, 0.3f, 0.3f, 1}, 2.0f},
        {"colour over a negative grey base", Color, {-0.25f, -0.25f, -0.25f, 1}, {0.7f, 0.7f, 0.7f, 1}, -0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run({c.base}, {c.overlay}, c.mode, 1.0f);
        for (std::size_t k = 0; k < 3; ++k) {
            // ASSERT leaves the whole test body on a non-finite value, so later cases are not run
            // and no NaN comparison follows.
            ASSERT_TRUE(std::isfinite(out[k])) << "channel " << k;
            EXPECT_NEAR(out[k], c.expected, 1e-5f) << "channel " << k;
        }
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
    }
}

TEST_F(BlendKernelTest, MaskWeighsEachChannelAndItsAlphaSetsTheModeOpacity) {
    const rgba base{0.2f, 0.2f, 0.2f, 1};
    const rgba overlay{0.8f, 0.8f, 0.8f, 1};
    // Three mask texels: uneven per-channel weights at full alpha, full weights at half alpha, and
    // all zero.
    const std::vector<rgba> mask = {{1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    const auto out = run({base, base, base}, {overlay, overlay, overlay}, Mix, 0.8f, mask);
    // The destination is the size of the mask, so the bicubic mask read is the texel itself.
    for (std::size_t i = 0; i < mask.size(); ++i) {
        SCOPED_TRACE(i);
        rgba weights{};
        for (std::size_t k = 0; k < 4; ++k) weights[k] = mask[i][k] * 0.8f;
        const rgba expected = host_kernel_blend(base, overlay, Mix, weights);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[i * 4 + k], expected[k], 1e-5f) << k;
    }
    // Mix at mode opacity 0.8 gives 0.2 + 0.6 * 0.8 = 0.68, then red weight 1 * 0.8 gives 0.2 +
    // 0.48 * 0.8 = 0.584.
    EXPECT_NEAR(out[0], 0.2f + 0.6f * 0.8f * 0.8f, 1e-5f) << "red: mode opacity 0.8, then weight 0.8";
    // The mask's blue is 0, so the blue weight is 0 and the base shows through.
    EXPECT_NEAR(out[2], 0.2f, 1e-6f) << "blue not weighted";
}

TEST_F(BlendKernelTest, NormalWithBothAlphasZeroDividesByOne) {
    // A mask of white with alpha 0: full per-channel weight, mode opacity 0, over a transparent
    // base. The divisor a + 1 keeps the result (0, 0, 0, 0) instead of a division by zero.
    const auto out = run({{0.5f, 0.5f, 0.5f, 0}}, {{0.7f, 0.7f, 0.7f, 0}}, Normal, 1.0f, {{1, 1, 1, 0}});
    // Exact equality: the guarded division must give true zeros, not merely small values.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(out[k], 0.0f) << k;
}

TEST_F(BlendKernelTest, NormalWithTheShiftedDivisorZeroDividesByOne) {
    // Base alpha 2 under mode opacity 3 (data outside [0, 1]): a = 3 + 2 (1 - 3) = -1, so the
    // divisor a + 1 is 0. The kernel divides by 1 instead of making NaN.
    const rgba base{0.5f, 0.5f, 0.5f, 2}, overlay{0.7f, 0.7f, 0.7f, 1};
    const auto out = run({base}, {overlay}, Normal, 3.0f);
    const rgba expected = host_kernel_blend(base, overlay, Normal, {3, 3, 3, 3});
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(std::isfinite(out[k])) << k;
        EXPECT_NEAR(out[k], expected[k], 1e-5f) << k;
    }
    // With the divisor replaced by 1, red is the overlay term minus the base term: 2.1 - 2.0 =
    // 0.1.
    EXPECT_NEAR(out[0], 0.7f * 3 - 0.5f * 2 * 2, 1e-5f);
}

TEST_F(BlendKernelTest, SettersChangeTheNextRun) {
    const auto source = upload(queue(), 1, 1, {0.2f, 0.2f, 0.2f, 1});
    const auto first = upload(queue(), 1, 1, {0.6f, 0.6f, 0.6f, 1});
    const auto second = upload(queue(), 1, 1, {1.0f, 0.0f, 0.5f, 1});
    const auto destination = TextureHolder::Make(queue(), desc_2d(1, 1));
    // The kernel is built once; set_overlay and set_opacity must take effect at the next process
    // without building it again.
    BlendKernel kernel(queue(), source, destination, first, nullptr, 1.0f, Normal, 0, true, "");
    kernel.process();
    // An opaque overlay at opacity 1 under Normal gives the overlay itself, 0.6.
    EXPECT_NEAR(download(destination)[0], 0.6f, 1e-6f);
    kernel.set_overlay(second);
    kernel.set_opacity(0.5f);
    kernel.process();
    const auto out = download(destination);
    // The opacity sets the normal blend's alpha and then weighs the mix once more.
    EXPECT_NEAR(out[0], 0.2f + (0.6f - 0.2f) * 0.5f, 1e-6f);
    // Green: the normal blend gives 0.2 + (0 - 0.2) * 0.5 = 0.1, then the mix gives 0.15; blue
    // goes through 0.35 to 0.275 the same way.
    EXPECT_NEAR(out[1], 0.2f + (0.1f - 0.2f) * 0.5f, 1e-6f);
    EXPECT_NEAR(out[2], 0.2f + (0.35f - 0.2f) * 0.5f, 1e-6f);
}

TEST_F(BlendKernelTest, SmallerOverlayIsReadAtTheDestinationSize) {
    // Texels in row order: black, red, green, white, all opaque.
    test::HostImage overlay{2, 2, {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}};
    // The base is all zeros, alpha included, so the result is the overlay laid over a transparent
    // base.
    const std::vector<float> base(5 * 4 * 4, 0.0f);
    const auto source = upload(queue(), 5, 4, base);
    const auto overlay_texture = upload(queue(), 2, 2, overlay.pixels);
    const auto destination = TextureHolder::Make(queue(), desc_2d(5, 4));
    BlendKernel(queue(), source, destination, overlay_texture, nullptr, 1.0f, Normal, 0, true, "").process();
    const auto out = download(destination);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // test::mapped turns a destination column of 5 into a coordinate in the overlay's 2
            // columns, where the bilinear read is taken.
            const rgba o = test::bilinear(overlay, test::mapped(x, 5, 2), test::mapped(y, 4, 2));
            const rgba expected = host_kernel_blend({0, 0, 0, 0}, o, Normal, {1, 1, 1, 1});
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(out[static_cast<std::size_t>(y * 5 + x) * 4 + k], expected[k], 1e-5f) << x << "," << y;
        }
}

/// Blends a 37 x 5 base (rows ending in part of a work item of sixteen lanes) with a smaller
/// overlay and mask through `interpolation`, into `destination`.
std::shared_ptr<BlendKernel> frame_blend(const void* q, const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, int mode,
                                         int interpolation) {
    // Seeds 31 and 32 and the sizes match the host images of the test below, so both sides read
    // the same data; values from -0.1 to 1.1 reach outside [0, 1].
    const auto overlay = upload(q, 20, 3, test::random_host_image(20, 3, 31, -0.1f, 1.1f).pixels);
    const auto mask = upload(q, 9, 4, test::random_host_image(9, 4, 32).pixels);
    return std::make_shared<BlendKernel>(q, source, destination, overlay, mask, 0.8f, mode, interpolation, true, "");
}

TEST_F(BlendKernelTest, EveryModeAndInterpolationMatchesTheHostOverAFrame) {
    const int w = 37, h = 5;
    const auto base = test::random_host_image(w, h, 30, -0.1f, 1.1f);
    const auto overlay = test::random_host_image(20, 3, 31, -0.1f, 1.1f);
    const auto mask = test::random_host_image(9, 4, 32);
    struct read_case {
        const char* name;
        // Host read that must match the kernel's overlay read at a given interpolation.
        rgba (*read)(const test::HostImage&, float, float);
        float tolerance;
    };
    // The smooth read filters in the sampler, whose weights may be of lower precision.
    const read_case reads[] = {{"bilinear", test::bilinear, 1e-4f},
                               {"bicubic", test::bicubic, 1e-4f},
                               {"smooth bicubic", test::smooth_bicubic, 3e-3f},
                               {"box average", test::box_average, 1e-4f}};
    // The interpolation index picks reads[interpolation], so the array's order has to follow the
    // kernel's numbering of interpolations.
    for (int interpolation = 0; interpolation < 4; ++interpolation)
        for (int mode = 0; mode < BlendKernel::mode_count; ++mode) {
            const auto& r = reads[interpolation];
            SCOPED_TRACE(std::string(r.name) + " mode " + std::to_string(mode));
            const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
            frame_blend(queue(), upload(queue(), w, h, base.pixels), destination, mode, interpolation)->process();
            const auto out = download(destination);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const rgba o = r.read(overlay, test::mapped(x, w, 20), test::mapped(y, h, 3));
                    // The mask is read bicubically whatever the interpolation, and scaled by the
                    // same 0.8 opacity that frame_blend passes.
                    rgba weights = test::bicubic(mask, test::mapped(x, w, 9), test::mapped(y, h, 4));
                    for (float& v : weights) v *= 0.8f;
                    const rgba expected = host_kernel_blend(base.at(x, y), o, mode, weights);
                    // ASSERT stops at the first mismatching channel, which keeps a broken mode
                    // from flooding the output.
                    for (std::size_t k = 0; k < 4; ++k)
                        ASSERT_NEAR(out[static_cast<std::size_t>(y * w + x) * 4 + k], expected[k], r.tolerance)
                            << x << "," << y << " channel " << k;
                }
        }
}

TEST_F(BlendKernelTest, SixteenLanesGiveTheOneLanePixels) {
    const auto base = test::random_host_image(37, 5, 30, -0.1f, 1.1f);
    for (int interpolation = 0; interpolation < 4; ++interpolation)
        for (int mode = 0; mode < BlendKernel::mode_count; ++mode) {
            SCOPED_TRACE("interpolation " + std::to_string(interpolation) + " mode " + std::to_string(mode));
            // The same source and kernel setup run in both storages; max_difference compares their
            // outputs texel by texel.
            const auto results = test::run_in_both_storages(
                queue(), 37, 5, base.pixels, [&](const void* q, const auto& source, const auto& destination) {
                    return frame_blend(q, source, destination, mode, interpolation);
                });
            // The smooth read filters in each storage's sampler: the last place may differ.
            EXPECT_LE(results.max_difference(), 2e-6f);
        }
}

TEST_F(BlendKernelTest, OutOfRangeModesAndMissingOverlayAreErrors) {
    const auto texture = upload(queue(), 1, 1, {0, 0, 0, 1});
    // The constructor rejects these modes at once with std::invalid_argument.
    for (const int mode : {-1, 9, 100}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(BlendKernel(queue(), texture, texture, texture, nullptr, 1.0f, mode, 0, true, ""),
                     std::invalid_argument);
    }
    // Interpolations are valid only from 0 to 3, the four reads checked above.
    for (const int interpolation : {-1, 4}) {
        SCOPED_TRACE(interpolation);
        EXPECT_THROW(BlendKernel(queue(), texture, texture, texture, nullptr, 1.0f, 0, interpolation, true, ""),
                     std::invalid_argument);
    }
    const auto destination = TextureHolder::Make(queue(), desc_2d(1, 1));
    // A null overlay is accepted when building; only process fails, with std::runtime_error.
    BlendKernel without_overlay(queue(), texture, destination, nullptr, nullptr, 1.0f, Normal, 0, true, "");
    EXPECT_THROW(without_overlay.process(), std::runtime_error);
}

class OverlayImageTest : public GpuTest {
protected:
    std::vector<float> run(const std::vector<float>& base, std::size_t width, std::size_t height,
                           const std::vector<float>& overlay, std::size_t overlay_width, std::size_t overlay_height,
                           float opacity, bool h_flip, bool v_flip, float offset_x, float offset_y) {
        const auto source = upload(queue(), width, height, base);
        const auto over = upload(queue(), overlay_width, overlay_height, overlay);
        const auto destination = TextureHolder::Make(queue(), desc_2d(width, height));
        Kernel kernel(queue(), "kernel_overlay_image", source, destination, true, "");
        // The handler captures run's locals by reference, so it is valid only while run executes,
        // and process is called inside it. The flips go in as 0 or 1 uint32 values and the offset
        // as one float2.
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            encoder.set(over, 2);
            encoder.set(opacity, 3);
            encoder.set(static_cast<std::uint32_t>(h_flip), 4);
            encoder.set(static_cast<std::uint32_t>(v_flip), 5);
            encoder.set(CommandEncoder::float2v{offset_x, offset_y}, 6);
            return CommandEncoder::Size{};
        };
        kernel.process();
        return download(destination);
    }
};

TEST_F(OverlayImageTest, OffsetTruncatesAndFlipsMirrorTheOverlay) {
    const std::size_t width = 16, height = 2;
    std::vector<float> base(width * height * 4);
    for (std::size_t i = 0; i < width * height; ++i) {
        base[i * 4 + 0] = 0.25f;
        base[i * 4 + 1] = 0.5f;
        base[i * 4 + 2] = 0.75f;
        base[i * 4 + 3] = 1.0f;
    }
    // A 3 x 2 opaque overlay whose red tells the column and green the row.
    const std::vector<float> overlay = {0.1f, 0, 0, 1, 0.2f, 0, 0, 1, 0.3f, 0, 0, 1,
                                        0.1f, 1, 0, 1, 0.2f, 1, 0, 1, 0.3f, 1, 0, 1};
    struct flip_case {
        const char* name;
        bool h, v;
        float first_red, first_green;
    };
    for (const auto& c : {flip_case{"plain", false, false, 0.1f, 0.0f}, flip_case{"h flipped", true, false, 0.3f, 0.0f},
                          flip_case{"v flipped", false, true, 0.1f, 1.0f}}) {
        SCOPED_TRACE(c.name);
        // An x offset of 10.7 is truncated to 10, so the three overlay columns cover destination
        // columns 10 to 12.
        const auto out = run(base, width, height, overlay, 3, 2, 1.0f, c.h, c.v, 10.7f, 0.0f);
        for (std::size_t x = 0; x < width; ++x) {
            SCOPED_TRACE(x);
            const float* p = &out[x * 4];
            // Only columns outside 10 to 12 are checked against the base; inside, only column 10
            // of row 0 is checked below.
            if (x < 10 || x > 12) {
                EXPECT_FLOAT_EQ(p[0], 0.25f) << "outside the overlay the base shows";
                EXPECT_FLOAT_EQ(p[1], 0.5f);
                EXPECT_FLOAT_EQ(p[3], 1.0f);
            }
        }
        // A horizontal flip puts the overlay's last column, red 0.3, first; a vertical flip puts
        // its second row, green 1, on row 0.
        EXPECT_NEAR(out[10 * 4 + 0], c.first_red, 1e-6f);
        EXPECT_NEAR(out[10 * 4 + 1], c.first_green, 1e-6f);
        // The overlay is opaque with blue 0, so none of the base's 0.75 blue remains.
        EXPECT_NEAR(out[10 * 4 + 2], 0.0f, 1e-6f);
    }
}

TEST_F(OverlayImageTest, OpacityMixesAndTransparentOverlayLeavesTheBase) {
    const std::vector<float> base = {0.2f, 0.4f, 0.6f, 1.0f, 0.2f, 0.4f, 0.6f, 1.0f};
    const std::vector<float> overlay = {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const auto out = run(base, 2, 1, overlay, 2, 1, 0.5f, false, false, 0.0f, 0.0f);
    // Opaque overlay texel at half opacity: normal blend with alpha 0.5, then a half mix.
    const rgba expected = host_blend({0.2f, 0.4f, 0.6f, 1}, {1, 0, 0, 1}, Normal, {0.5f, 0.5f, 0.5f, 0.5f});
    // The overlay's alpha is 1, so laying it over by its alpha would change nothing and host_blend
    // alone gives the expected value.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[k], expected[k], 1e-6f) << k;
    // The second overlay texel has alpha 0, so the base passes unchanged whatever its colour.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[4 + k], base[4 + k], 1e-6f) << "transparent texel, channel " << k;
}

} // namespace
} // namespace korvell
