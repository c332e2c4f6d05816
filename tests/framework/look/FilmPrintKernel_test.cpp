/*
 * Checks the film print kernel against host references. The kernel bakes a 65^3 print LUT from the
 * print settings, then reads each pixel through that LUT and mixes the result with the source by
 * an opacity derived from the same settings. The helpers here mirror that path on the host:
 * `print_state` builds a State, `print_frame` supplies colours in and beyond [0, 1], and
 * `lut_node`/`lut_read` index and sample a downloaded LUT. Other tests cover when a LUT is baked
 * and when it is shared: `set_state` only marks the profile stale, and the next `process_textures`
 * bakes a new LUT.
 */
#include "framework/look/FilmPrintKernel.h"

#include "framework/look/FilmPrintKernelProfile.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/framework/look/HostPrint.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/LaneTest.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;
namespace print = test::print;

// Nodes per LUT axis; node i stands for the coordinate i / 64, so 0 and 64 are the ends of [0, 1].
constexpr std::size_t lut_size = 65;

// Contrast and colour density are stored as percentages, so the test's fractional amounts are
// scaled by 100; the other fields copy across unchanged.
State print_state(const print::settings& s) {
    State state;
    auto& p = state.print_options;
    p.exposure = s.exposure;
    p.print_film_emulation = s.emulation;
    p.tonal_contrast.value = s.contrast * 100.0f; // -50..50 maps onto -0.5..0.5
    p.print_density = s.density;
    p.color_density.value = s.color_density * 100.0f;
    p.print_model = s.model;
    return state;
}

/// Node (i, j, k) of a downloaded 65^3 LUT.
std::array<float, 4> lut_node(const std::vector<float>& lut, std::size_t i, std::size_t j, std::size_t k) {
    // Red is the fastest index, then green, then blue, with four floats per node: node (1, 0, 0)
    // starts at float 4 and node (0, 1, 0) at float 65 * 4 = 260.
    const float* p = &lut[((k * lut_size + j) * lut_size + i) * 4];
    return {p[0], p[1], p[2], p[3]};
}

/// The sampler's trilinear read of a 65^3 LUT at normalised coordinates in [0, 1].
std::array<float, 3> lut_read(const std::vector<float>& lut, std::array<float, 3> c) {
    std::size_t i0[3];
    std::size_t i1[3];
    float f[3];
    for (int k = 0; k < 3; ++k) {
        // Texel-centre addressing: node n sits at (n + 0.5) / 65. For c = 0.5, u = 32.0, so node
        // 32 is read with f = 0. For c = 1.0, u = 64.5, so i0 = 64 and i1 clamps to 64, which
        // reads the edge node. An input of 1.2 is clamped first, so it reads exactly like 1.0.
        const float u = std::clamp(c[static_cast<std::size_t>(k)], 0.0f, 1.0f) * static_cast<float>(lut_size) - 0.5f;
        const float base = std::floor(u);
        f[k] = u - base;
        i0[k] = static_cast<std::size_t>(std::clamp(static_cast<int>(base), 0, 64));
        i1[k] = static_cast<std::size_t>(std::clamp(static_cast<int>(base) + 1, 0, 64));
    }
    std::array<float, 3> out{};
    // Bits 0, 1 and 2 of `corner` pick the upper or lower node on the red, green and blue axes.
    // The eight weights are products of f and 1 - f, so they sum to 1.
    for (int corner = 0; corner < 8; ++corner) {
        const bool r = corner & 1, g = corner & 2, b = corner & 4;
        const float w = (r ? f[0] : 1 - f[0]) * (g ? f[1] : 1 - f[1]) * (b ? f[2] : 1 - f[2]);
        const auto n = lut_node(lut, r ? i1[0] : i0[0], g ? i1[1] : i0[1], b ? i1[2] : i0[2]);
        for (std::size_t k = 0; k < 3; ++k) out[k] += w * n[k];
    }
    return out;
}

/// Colours in and beyond [0, 1], alpha varying.
std::vector<float> print_frame(std::size_t w, std::size_t h) {
    // Red runs from -0.1 to 1.2 across the row, so both ends fall outside the LUT. Green runs from
    // 0 to 1 down the rows, blue cycles through 0.25..0.75, and alpha cycles through 0.2..0.9.
    // Both w and h must be at least 2, because the code divides by w - 1 and h - 1.
    std::vector<float> pixels(w * h * 4);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            float* p = &pixels[(y * w + x) * 4];
            p[0] = -0.1f + 1.3f * static_cast<float>(x) / static_cast<float>(w - 1);
            p[1] = static_cast<float>(y) / static_cast<float>(h - 1);
            p[2] = 0.25f + 0.5f * static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
            p[3] = 0.2f + 0.1f * static_cast<float>((x + y) % 8);
        }
    return pixels;
}

class FilmPrintKernelTest : public GpuTest {
protected:
    // Uploads the frame, processes it into a new texture of the same size, and returns the
    // downloaded RGBA floats.
    std::vector<float> run(FilmPrintKernel& kernel, const std::vector<float>& pixels, std::size_t w, std::size_t h) {
        const auto source = upload(queue(), w, h, pixels);
        const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
        kernel.process_textures(source, destination);
        return download(destination);
    }
};

// With opacity 0 the source passes through unchanged. The infinity in pixel 1's red and the 7.5 in
// pixel 2's green must survive exactly, so EXPECT_EQ compares whole vectors.
TEST_F(FilmPrintKernelTest, NeutralWithoutEmulationCopiesBitForBitAndBakesNothing) {
    const std::size_t w = 64, h = 4;
    auto pixels = print_frame(w, h);
    pixels[4] = std::numeric_limits<float>::infinity();
    pixels[9] = 7.5f;
    FilmPrintKernel kernel(queue(), State{}, nullptr, nullptr, true, "");
    EXPECT_EQ(FilmPrintKernel::opacity(State{}.print_options), 0.0f);
    const auto out = run(kernel, pixels, w, h);
    EXPECT_EQ(out, pixels);
    EXPECT_EQ(kernel.get_profile()->get_print_lut(), nullptr) << "no LUT is baked for a neutral print";
}

TEST_F(FilmPrintKernelTest, Opacity) {
    struct opacity_case {
        const char* name;
        print::settings settings;
        float opacity;
    };
    // Exposure offsets of either sign give the same opacity. A contrast amount of 0.0035 already
    // reaches full opacity, and a NaN exposure counts as neutral rather than spreading into the
    // result.
    const opacity_case cases[] = {
        {"neutral", {}, 0.0f},
        {"0.01 stops", {.exposure = 0.01f}, 0.98083f},
        {"-0.01 stops", {.exposure = -0.01f}, 0.98083f},
        {"amount 0.0035 is full", {.contrast = 0.0035f}, 1.0f},
        {"colour density counts", {.color_density = -0.002f}, std::log(2.0f)},
        {"emulation is always full", {.emulation = true}, 1.0f},
        {"not a number is neutral", {.exposure = std::numeric_limits<float>::quiet_NaN()}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FilmPrintKernel::opacity(print_state(c.settings).print_options), c.opacity, 1e-5f);
    }
}

// Even neutral settings bake a LUT once emulation is on. The check covers its shape and format and
// the value of the centre node.
TEST_F(FilmPrintKernelTest, EmulationOnNeutralBakesTheProofMapping) {
    print::settings s;
    s.emulation = true;
    FilmPrintKernel kernel(queue(), print_state(s), nullptr, nullptr, true, "");
    const std::size_t w = 8, h = 2;
    run(kernel, print_frame(w, h), w, h);
    const auto& lut = kernel.get_profile()->get_print_lut();
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->get_width(), lut_size);
    EXPECT_EQ(lut->get_depth(), lut_size);
    EXPECT_EQ(lut->get_pixel_format(), TextureDesc::PixelFormat::float32);
    const auto values = download(lut);
    const auto mid = lut_node(values, 32, 32, 32);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(mid[k], 0.494585f, 1e-6f);
    EXPECT_EQ(mid[3], 1.0f);
}

// Each case bakes a LUT and compares a lattice of its nodes with `print::node`, evaluated at i /
// 64, j / 64 and k / 64.
TEST_F(FilmPrintKernelTest, LutNodesMatchTheHostSolvers) {
    struct lut_case {
        const char* name;
        print::settings settings;
    };
    const lut_case cases[] = {
        {"+1.5 stops, normal print", {.exposure = 1.5f}},
        {"-2.25 stops, contrast print, emulation", {.exposure = -2.25f, .emulation = true, .model = 100}},
        {"+2 stops, contrast, colour density", {.exposure = 2.0f, .contrast = 0.3f, .color_density = 0.6f}},
        {"-2 stops, flat, lighter colours", {.exposure = -2.0f, .contrast = -0.4f, .density = 2.0f, .color_density = -0.7f}},
        {"density 0 is raised", {.exposure = 0.5f, .contrast = 0.2f, .density = 0.0f}},
        {"beyond the table", {.exposure = 4.5f, .emulation = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilmPrintKernel kernel(queue(), print_state(c.settings), nullptr, nullptr, true, "");
        run(kernel, print_frame(4, 4), 4, 4);
        const auto values = download(kernel.get_profile()->get_print_lut());
        // The strides of 4, 3 and 2 thin out the 65^3 comparisons. The blue and red loops still
        // reach index 64, while green stops at 63.
        for (std::size_t k = 0; k < lut_size; k += 4)
            for (std::size_t j = 0; j < lut_size; j += 3)
                for (std::size_t i = 0; i < lut_size; i += 2) {
                    const auto n = lut_node(values, i, j, k);
                    const auto expected = print::node({static_cast<float>(i) / 64.0f, static_cast<float>(j) / 64.0f,
                                                       static_cast<float>(k) / 64.0f},
                                                      c.settings);
                    for (std::size_t ch = 0; ch < 3; ++ch)
                        ASSERT_NEAR(n[ch], expected[ch], 3e-5f) << i << ", " << j << ", " << k << " channel " << ch;
                    ASSERT_EQ(n[3], 1.0f);
                }
    }
}

// The same settings are baked once with image storage and once with buffer storage. The two LUTs
// must agree to within 2e-6.
TEST_F(FilmPrintKernelTest, TheLutBakedInSixteenLanesHoldsTheOneLaneNodes) {
    // Rows of 65 nodes end in a work item of one node.
    for (const auto& settings : {print::settings{.exposure = 1.5f, .contrast = 0.3f, .color_density = 0.6f},
                                 print::settings{.exposure = -2.25f, .emulation = true, .model = 100},
                                 print::settings{.exposure = -0.4f, .contrast = -0.3f, .density = 2.0f}}) {
        SCOPED_TRACE(settings.exposure);
        std::vector<float> luts[2];
        for (const TextureStorage storage : {TextureStorage::image, TextureStorage::buffer}) {
            // The override is reset to nullopt after each bake so that it does not leak into later
            // kernels or tests.
            set_texture_storage_override(storage);
            FilmPrintKernel kernel(queue(), print_state(settings), nullptr, nullptr, true, "");
            run(kernel, print_frame(4, 4), 4, 4);
            // Image results go into luts[0] and buffer results into luts[1].
            luts[storage == TextureStorage::buffer] = download(kernel.get_profile()->get_print_lut());
            set_texture_storage_override(std::nullopt);
        }
        ASSERT_EQ(luts[0].size(), lut_size * lut_size * lut_size * 4);
        float largest = 0.0f;
        for (std::size_t i = 0; i < luts[0].size(); ++i) largest = std::max(largest, std::fabs(luts[0][i] - luts[1][i]));
        EXPECT_LE(largest, 2e-6f);
        RecordProperty("max_difference " + std::to_string(settings.exposure), std::to_string(largest));
    }
}

// Each output pixel must equal in + (lut_read(in) - in) * opacity. The lookup uses the clamped
// colour, but the mix uses the raw input. Alpha is copied from the source.
TEST_F(FilmPrintKernelTest, PixelsAreLookedUpAtTheClampedColourAndMixedByTheOpacity) {
    struct lookup_case {
        const char* name;
        print::settings settings;
    };
    const lookup_case cases[] = {
        {"emulation, +2 stops", {.exposure = 2.0f, .emulation = true}},
        {"no emulation, -2 stops", {.exposure = -2.0f}},
        {"partial opacity", {.exposure = 0.001f}},
    };
    // A 64-pixel row and a 37-pixel row exercise both a full-width tail and a partial one.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{64, 4}, {37, 5}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const auto pixels = print_frame(w, h);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const State state = print_state(c.settings);
            FilmPrintKernel kernel(queue(), state, nullptr, nullptr, true, "");
            const auto out = run(kernel, pixels, w, h);
            const auto lut = download(kernel.get_profile()->get_print_lut());
            const float opacity = FilmPrintKernel::opacity(state.print_options);
            for (std::size_t i = 0; i < w * h; ++i) {
                const float* in = &pixels[i * 4];
                const auto printed = lut_read(lut, {in[0], in[1], in[2]});
                for (std::size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(out[i * 4 + k], in[k] + (printed[k] - in[k]) * opacity, 1e-4f)
                        << "pixel " << i << " channel " << k;
                ASSERT_EQ(out[i * 4 + 3], in[3]) << "alpha is the source's";
            }
        }
    }
}

TEST_F(FilmPrintKernelTest, SixteenLanesGiveTheOneLanePixels) {
    // Rows of 37 end in part of a work item; the frame has colours beyond the LUT.
    for (const auto& settings : {print::settings{.exposure = 1.5f, .contrast = 0.2f, .color_density = 0.4f},
                                 print::settings{.exposure = 0.001f}}) {
        const auto results = test::run_in_both_storages(
            queue(), 37, 5, print_frame(37, 5), [&](const void* q, const auto& source, const auto& destination) {
                // `run_in_both_storages` hands in its own source and destination textures, so the
                // kernel is built around them here rather than given nullptr.
                return std::make_shared<FilmPrintKernel>(q, print_state(settings), source, destination, true, "");
            });
        EXPECT_LE(results.max_difference(), 2e-6f);
        RecordProperty("max_difference " + std::to_string(settings.exposure), std::to_string(results.max_difference()));
    }
}

// Pixel 0 (1.2, 0.5, -0.1) must match pixel 1 (1.0, 0.5, 0.0) exactly, yet pixel 2 (0.8, 0.5, 0.1)
// must not. The mix uses the unclamped input, so this exact equality also requires exposure 1.0 to
// give an opacity of 1.
TEST_F(FilmPrintKernelTest, ValuesBeyondTheLutReadItsEdgesNotAMirror) {
    print::settings s;
    s.exposure = 1.0f;
    FilmPrintKernel kernel(queue(), print_state(s), nullptr, nullptr, true, "");
    const std::vector<float> pixels = {1.2f, 0.5f, -0.1f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f,
                                       0.8f, 0.5f, 0.1f,  1.0f, 0.25f, 0.25f, 0.25f, 1.0f};
    const auto out = run(kernel, pixels, 4, 1);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(out[k], out[4 + k]) << "1.2 reads like 1.0 and -0.1 like 0";
    EXPECT_GT(std::fabs(out[0] - out[8]), 1e-3f) << "not like 0.8";
}

// `profile` is a reference to the kernel's profile object, and it is reused across `set_state`.
// The test checks that the same object reports stale, then fresh, and swaps its LUT.
TEST_F(FilmPrintKernelTest, SetStateMarksTheLutStaleAndARunBakesItOnce) {
    print::settings s;
    s.exposure = 0.75f;
    FilmPrintKernel kernel(queue(), print_state(s), nullptr, nullptr, true, "");
    const auto& profile = kernel.get_profile();
    EXPECT_TRUE(profile->is_stale());
    run(kernel, print_frame(4, 4), 4, 4);
    EXPECT_FALSE(profile->is_stale());
    // Copying the LUT pointer keeps the first LUT alive, so it can still be downloaded after the
    // rebake.
    const auto first = profile->get_print_lut();
    ASSERT_NE(first, nullptr);
    run(kernel, print_frame(4, 4), 4, 4);
    EXPECT_EQ(profile->get_print_lut(), first) << "unchanged settings keep the LUT";

    s.exposure = -0.75f;
    kernel.set_state(print_state(s));
    EXPECT_TRUE(profile->is_stale()) << "set_state only marks the LUT";
    EXPECT_EQ(profile->get_print_lut(), first);
    EXPECT_EQ(profile->get_state().print_options.exposure, -0.75f);
    const auto out = run(kernel, print_frame(4, 4), 4, 4);
    EXPECT_FALSE(profile->is_stale());
    EXPECT_NE(profile->get_print_lut(), first) << "new settings get a LUT of their own; the first one is still held here";
    const auto lut = download(profile->get_print_lut());
    const auto expected = print::node({0.5f, 0.5f, 0.5f}, s);
    EXPECT_NEAR(lut_node(lut, 32, 32, 32)[0], expected[0], 3e-5f);
    EXPECT_NEAR(lut_node(download(first), 32, 32, 32)[0], print::node({0.5f, 0.5f, 0.5f}, {.exposure = 0.75f})[0], 3e-5f);
}

// Two kernels with the same settings on one queue end up holding the same print LUT and identity
// LUT.
TEST_F(FilmPrintKernelTest, KernelsWithTheSameSettingsOnAQueueShareOneLut) {
    print::settings s;
    s.exposure = 1.25f;
    s.color_density = 0.3f;
    FilmPrintKernel first(queue(), print_state(s), nullptr, nullptr, true, "");
    FilmPrintKernel second(queue(), print_state(s), nullptr, nullptr, true, "");
    run(first, print_frame(4, 4), 4, 4);
    run(second, print_frame(4, 4), 4, 4);
    EXPECT_EQ(first.get_profile()->get_print_lut(), second.get_profile()->get_print_lut());
    EXPECT_EQ(first.get_profile()->get_identity_lut(), second.get_profile()->get_identity_lut());
}

// Processing the profile directly bakes its LUT whatever textures are passed in. The identity LUT
// holds i / 64 per channel, so node (16, 32, 64) is (0.25, 0.5, 1.0) with alpha 1.
TEST_F(FilmPrintKernelTest, ProfileProcessTexturesIgnoresItsArguments) {
    print::settings s;
    s.exposure = -1.0f;
    impl::FilmPrintKernelProfile profile(queue(), print_state(s), true, "");
    const auto stranger = TextureHolder::Make(queue(), desc_2d(4, 4));
    profile.process_textures(stranger, stranger);
    ASSERT_NE(profile.get_print_lut(), nullptr);
    EXPECT_NE(profile.get_print_lut(), stranger);
    EXPECT_EQ(profile.get_print_lut()->get_depth(), lut_size);
    const auto identity = download(profile.get_identity_lut());
    const auto node = lut_node(identity, 16, 32, 64);
    EXPECT_EQ(node[0], 0.25f);
    EXPECT_EQ(node[1], 0.5f);
    EXPECT_EQ(node[2], 1.0f);
    EXPECT_EQ(node[3], 1.0f);
}

// No extra test kernels are compiled; only the library's own program is inspected.
class FilmPrintKernelSource : public test::DeviceProgramTest<FilmPrintKernelSource> {
public:
    static constexpr const char* test_kernels = "";
};

// Checks each kernel's argument types, and their names where one is given. The LUT kernel's two 3D
// images are matched by type only.
TEST_F(FilmPrintKernelSource, ArgumentTables) {
    expect_arguments("kernel_film_print_lut", {{"read_only image3d_t"},
                                               {"write_only image3d_t"},
                                               {"float", "effective_exposure"},
                                               {"uint", "print_film_emulation"},
                                               {"float", "effective_contrast"},
                                               {"float", "print_density"},
                                               {"float", "color_density"},
                                               {"KRVL_PrintExposureModel", "model"}});
    expect_arguments("kernel_film_print", {{"read_only image2d_t", "source"},
                                           {"write_only image2d_t", "destination"},
                                           {"read_only image3d_t", "DLut"},
                                           {"float", "opacity"}});
}

} // namespace
} // namespace korvell
