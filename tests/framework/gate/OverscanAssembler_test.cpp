/*
 * Checks overscan gate assembly at two levels. OverscanAssembleKernel lays six pieces (left and
 * right sides, top and bottom strips, two perforation strips) into a gate image and a damage mask.
 * host_assemble repeats that per pixel in single precision, and the tests compare the two.
 * OverscanAssembler::make_params is checked for how the gate definition and the overscan settings
 * choose strip sides, opacity and exposure. The fixture runs the whole assembler on SyntheticGate
 * definitions for a 40 x 24 frame, including four threads on their own command queues sharing one
 * gate cache.
 */
#include "framework/gate/OverscanAssembler.h"

#include "framework/gate/OverscanAssembleKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/framework/gate/SyntheticGate.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::rgba;
using test::SyntheticGate;
using test::synthetic_gate_options;
using test::upload;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// blend_normal of the kernel source: source-over compositing, every component clamped.
rgba blend_normal(const rgba& b, const rgba& o) {
    // a is the combined alpha of laying o over b.
    const float a = o[3] + b[3] * (1.0f - o[3]);
    // When the combined alpha is 0 the colour is divided by 1 instead. For example, two fully
    // transparent layers give colour 0 and alpha 0, never a division by zero.
    const float shifted = a <= 0.0f ? a + 1.0f : a;
    const float d = shifted == 0.0f ? 1.0f : shifted;
    rgba out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = clamp01((o[k] * o[3] + b[k] * b[3] * (1.0f - o[3])) / d);
    out[3] = clamp01(a);
    return out;
}

// BT.601 luma weights; host_assemble and the exposure test use this to decide which pixels a
// negative exposure darkens.
float lum(const rgba& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

struct assemble_inputs {
    int width, height;
    HostImage left, right, top, bottom, perforation_left, perforation_right;
    overscan_params_t params;
};

/// "kernel_korvell_overscan" at (x, y) in the same single-precision steps: the gate colour and
/// the mask.
std::pair<rgba, rgba> host_assemble(const assemble_inputs& in, int x, int y) {
    // The colour c starts transparent black and each layer is laid over it in a fixed order: left
    // side, right side, top, bottom, left perforation, right perforation. Each layer's alpha is
    // scaled by the overall opacity first.
    const int w = in.width, h = in.height;
    const float opacity = in.params.opacity;
    rgba c{};
    const auto layer = [&](rgba s, float alpha) {
        s[3] *= alpha;
        c = blend_normal(c, s);
    };
    if (x < in.left.width) layer(in.left.at(x, y), opacity);
    // The right side is anchored at the bottom-right corner. With a 24-wide gate and a 7-wide
    // side, x = 17 reads column 0.
    const int rx = x - w + in.right.width, ry = y - h + in.right.height;
    if (rx >= 0 && ry >= 0 && rx < w && ry < h) layer(in.right.at(rx, ry), opacity);
    // Top and bottom fill the columns between the sides: 24 - 7 - 6 = 11 columns starting at x =
    // 6. The bottom is anchored to the last rows, rows 11 to 15 for a 5-row strip on 16.
    const int middle = w - in.right.width - in.left.width;
    const int mx = x - in.left.width;
    if (mx >= 0 && mx < middle) layer(in.top.at(mx, y), opacity);
    const int by = y - h + in.bottom.height;
    if (mx >= 0 && mx < middle && by >= 0 && by < h) layer(in.bottom.at(mx, by), opacity);

    const auto& p = in.params.perforation;
    float left_mask = 0.0f, right_mask = 0.0f;
    // The left strip moves down by floor(l_offset.y * h) rows; for l_offset.y = 0.25 and h = 16
    // that is 4.
    const int ly = y - static_cast<int>(std::floor(p.l_offset.y * static_cast<float>(h)));
    if (ly >= 0 && ly < h && p.left_opacity > 0.0f) {
        const rgba s = in.perforation_left.at(x, ly);
        // The mask takes the strip's own alpha, before opacity scales it, and only when the strip
        // shows at all.
        left_mask = s[3];
        layer(s, opacity * p.left_opacity);
    }
    // px falls as x grows, so the right strip is read from right to left starting at its offset
    // column.
    const int px = in.perforation_right.width - (x - static_cast<int>(p.r_offset.x * static_cast<float>(w)));
    const int py = y - static_cast<int>(p.r_offset.y * static_cast<float>(h));
    if (px >= 0 && px < w && py >= 0 && py < h && p.right_opacity > 0.0f) {
        const rgba s = in.perforation_right.at(px, py);
        right_mask = s[3];
        layer(s, opacity * p.right_opacity);
    }
    // Exposure acts after all layers: a negative value scales only pixels with luma below 0.5,
    // while zero or positive scales every pixel, by 2^exposure with clamping. Alpha is left alone.
    if (lum(c) < 0.5f || p.exposure >= 0.0f) {
        for (std::size_t k = 0; k < 3; ++k) c[k] = clamp01(c[k] * std::exp2(p.exposure));
    }
    // The mask is 1 where no hole is, and falls by each strip's alpha, down to 0.
    const float m = clamp01(1.0f - (left_mask + right_mask));
    return {c, rgba{m, m, m, 1.0f}};
}

class OverscanAssembleKernelTest : public GpuTest {
protected:
    /// Random pieces of a 24 x 16 gate image: sides of 6 and 7 columns, a middle of 11, strips of
    /// 5 and 4 columns; every alpha in [0, 1].
    assemble_inputs inputs(const overscan_params_t& params) const {
        // Each piece has its own seed, so a piece read in place of another would not match.
        return {24,
                16,
                test::random_host_image(6, 16, 11),
                test::random_host_image(7, 16, 12),
                test::random_host_image(11, 4, 13),
                test::random_host_image(11, 5, 14),
                test::random_host_image(5, 16, 15),
                test::random_host_image(4, 16, 16),
                params};
    }

    /// The image and the mask.
    std::pair<std::vector<float>, std::vector<float>> run(const assemble_inputs& in,
                                                          std::shared_ptr<TextureHolder> source = nullptr) {
        // Output is pre-filled with 7 so that unwritten pixels fail the comparison.
        const auto output = test::filled_texture(queue(), in.width, in.height, 7.0f);
        OverscanAssembleKernel kernel(queue(), source, output, upload(queue(), in.left), upload(queue(), in.right),
                                      upload(queue(), in.top), upload(queue(), in.bottom),
                                      upload(queue(), in.perforation_left), upload(queue(), in.perforation_right),
                                      in.params, false, "");
        // The damage mask exists only after process has run.
        EXPECT_EQ(kernel.get_damage_mask(), nullptr);
        kernel.process();
        EXPECT_NE(kernel.get_damage_mask(), nullptr);
        return {download(output), download(kernel.get_damage_mask())};
    }
};

TEST_F(OverscanAssembleKernelTest, MatchesTheHostModel) {
    struct params_case {
        const char* name;
        overscan_params_t params;
    };
    // Every case starts with the right strip's offset at 1 - 4/24 of the width, so the 4-column
    // strip ends at the right edge, then applies its one change.
    const auto make = [](auto change) {
        overscan_params_t params;
        params.perforation.r_offset.x = 1.0f - 4.0f / 24.0f;
        change(params);
        return params;
    };
    const params_case cases[] = {
        {"the assembler's template", make([](auto&) {})},
        {"half opacity", make([](auto& p) { p.opacity = 0.5f; })},
        {"exposure -1 halves the darker half", make([](auto& p) { p.perforation.exposure = -1.0f; })},
        {"exposure +1 doubles everything", make([](auto& p) { p.perforation.exposure = 1.0f; })},
        {"left strip only", make([](auto& p) { p.perforation.right_opacity = 0.0f; })},
        {"no strips", make([](auto& p) { p.perforation.left_opacity = p.perforation.right_opacity = 0.0f; })},
        {"half strips", make([](auto& p) { p.perforation.left_opacity = p.perforation.right_opacity = 0.5f; })},
        {"strips moved", make([](auto& p) {
             // The left strip moves down 4 rows, and the right strip's y of -0.125 moves it up by
             // int(-2.0) = 2 rows on a 16-row gate.
             p.perforation.l_offset.y = 0.25f;
             p.perforation.r_offset = {0.7f, -0.125f};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const assemble_inputs in = inputs(c.params);
        const auto [image, mask] = run(in);
        // The image and the mask each must match the host model within 2e-6 in every pixel.
        test::expect_pixels(image, in.width, in.height, 2e-6f,
                            [&](int x, int y) -> std::optional<rgba> { return host_assemble(in, x, y).first; });
        test::expect_pixels(mask, in.width, in.height, 2e-6f,
                            [&](int x, int y) -> std::optional<rgba> { return host_assemble(in, x, y).second; });
    }
}

TEST_F(OverscanAssembleKernelTest, NeverReadsItsSource) {
    overscan_params_t params;
    params.perforation.r_offset.x = 1.0f - 4.0f / 24.0f;
    const assemble_inputs in = inputs(params);
    const auto plain = run(in);
    // A null source, a random 24 x 16 source and a 3 x 5 source full of NaN must all give
    // identical output; any read of the NaN source would show up in the result.
    EXPECT_EQ(run(in, upload(queue(), test::random_host_image(24, 16, 99))), plain);
    EXPECT_EQ(run(in, test::filled_texture(queue(), 3, 5, NAN)), plain);
}

TEST_F(OverscanAssembleKernelTest, WithoutADestinationOrAPieceItThrows) {
    overscan_params_t params;
    const auto piece = upload(queue(), test::random_host_image(4, 4, 1));
    // The kernels construct without error; the runtime_error comes from process, for a null
    // destination and for a null right perforation strip.
    OverscanAssembleKernel no_destination(queue(), piece, nullptr, piece, piece, piece, piece, piece, piece, params,
                                          false, "");
    EXPECT_THROW(no_destination.process(), std::runtime_error);
    OverscanAssembleKernel no_strip(queue(), piece, test::filled_texture(queue(), 4, 4, 0.0f), piece, piece, piece,
                                    piece, piece, nullptr, params, false, "");
    EXPECT_THROW(no_strip.process(), std::runtime_error);
}

TEST(OverscanAssemblerParams, SidesOpacityAndExposureFollowTheGateAndTheSettings) {
    struct sides_case {
        const char* name;
        bool left, right, flip;
        std::int32_t mode;
        float left_opacity, right_opacity;
    };
    // In this table the sides come from negative_perforation in modes 0 and 1, flip exchanges
    // them, and mode 2 hides both strips. The table fixes each outcome, including the one for a
    // definition with neither side.
    const sides_case cases[] = {
        {"left only", true, false, false, 0, 1.0f, 0.0f},
        {"left only, flipped: right only", true, false, true, 0, 0.0f, 1.0f},
        {"right only, flipped: left only", false, true, true, 1, 1.0f, 0.0f},
        {"both, flipped: both", true, true, true, 0, 1.0f, 1.0f},
        {"both, positive", true, true, false, 1, 1.0f, 1.0f},
        {"both, OFF: none shows", true, true, false, 2, 0.0f, 0.0f},
        {"left only, flipped, OFF", true, false, true, 2, 0.0f, 0.0f},
        {"neither, flipped: both", false, false, true, 0, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverscanBundleDefinition definition;
        definition.negative_perforation.left = c.left;
        definition.negative_perforation.right = c.right;
        // The positive entry's sides are never read.
        definition.positive_perforation.left = !c.left;
        definition.positive_perforation.right = !c.right;
        definition.exposure_offset = 1.0f;
        states::Overscan overscan;
        overscan.flip = c.flip;
        overscan.perforation_mode = c.mode;
        overscan.exposure = -0.25f;
        // The right offset comes from the 370 / 1920 ratio, and exposure is the setting plus the
        // gate's offset: -0.25 + 1 = 0.75.
        const overscan_params_t p = OverscanAssembler::make_params(definition, overscan, 1920, 370);
        EXPECT_EQ(p.perforation.left_opacity, c.left_opacity);
        EXPECT_EQ(p.perforation.right_opacity, c.right_opacity);
        EXPECT_EQ(p.perforation.exposure, 0.75f);
        EXPECT_FLOAT_EQ(p.perforation.r_offset.x, 1.0f - 370.0f / 1920.0f);
        EXPECT_EQ(p.perforation.r_offset.y, 0.0f);
        EXPECT_EQ(p.perforation.l_offset.y, 0.0f);
        EXPECT_EQ(p.opacity, 1.0f);
    }
}

class OverscanAssemblerTest : public GpuTest {
protected:
    /// The assembled image and mask of a 40 x 24 frame (a 40 x 22 gate image).
    std::pair<std::vector<float>, std::vector<float>> assemble(const SyntheticGate& gate,
                                                               const states::Overscan& overscan,
                                                               void* on_queue = nullptr) {
        // The threaded test passes its own queue; other tests use the fixture's.
        void* q = on_queue ? on_queue : queue();
        const auto frame = TextureHolder::Make(q, desc_2d(40, 24));
        const auto layer = OverscanAssembler(frame, gate.definition(), overscan).assemble();
        EXPECT_NE(layer, nullptr);
        // A missing layer gives empty vectors, which the callers' ASSERT_FALSE(empty) checks
        // catch.
        if (!layer) return {};
        EXPECT_EQ(layer->image->get_width(), 40u);
        EXPECT_EQ(layer->image->get_height(), 22u);
        return {download(layer->image), download(layer->mask)};
    }

    static float at(const std::vector<float>& pixels, int x, int y, int k) {
        // RGBA texels in rows of 40, so the index is (y * 40 + x) * 4 + k.
        return pixels[(static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)];
    }

    /// Whether the mask is below 1 anywhere in the columns [x0, x1).
    static bool holes_in(const std::vector<float>& mask, int x0, int x1) {
        // Only channel 0 of rows 0 to 21, the 22 rows of the gate layer, is inspected.
        for (int y = 0; y < 22; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(mask, x, y, 0) < 1.0f) return true;
        return false;
    }
};

TEST_F(OverscanAssemblerTest, PerforationModeOffDrawsNoHolesAndTheMaskIsWhite) {
    const SyntheticGate gate;
    states::Overscan overscan;
    overscan.perforation_mode = 1;
    const auto [shown, shown_mask] = assemble(gate, overscan);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(holes_in(shown_mask, 0, 40));
    // The left hole lies on the gate's border at (2..5, 5..9): its blue shows in mode 1.
    EXPECT_GT(at(shown, 3, 7, 2), 0.2f);

    // Mode 2 must leave every mask texel at exactly 1. At the hole's position the blue must drop
    // to 0 and the red must equal a fixed value.
    overscan.perforation_mode = 2;
    const auto [image, mask] = assemble(gate, overscan);
    ASSERT_FALSE(image.empty());
    for (std::size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(mask[i], 1.0f) << "texel " << i / 4;
    EXPECT_EQ(at(image, 3, 7, 2), 0.0f) << "only the gate's own colour";
    EXPECT_NEAR(at(image, 3, 7, 0), 16.0f / 256.0f, 1e-6f);
}

TEST_F(OverscanAssemblerTest, AFlipMovesAOneSidedStripToTheOtherSide) {
    const SyntheticGate gate({.left = true, .right = false});
    states::Overscan overscan;
    const auto [image, mask] = assemble(gate, overscan);
    // The left-only strip's holes must all lie in columns 0 to 19; after the flip they must all
    // lie in 20 to 39.
    EXPECT_TRUE(holes_in(mask, 0, 20));
    EXPECT_FALSE(holes_in(mask, 20, 40));
    overscan.flip = true;
    const auto [flipped_image, flipped_mask] = assemble(gate, overscan);
    EXPECT_FALSE(holes_in(flipped_mask, 0, 20));
    EXPECT_TRUE(holes_in(flipped_mask, 20, 40));
}

TEST_F(OverscanAssemblerTest, ExposureDarkensOnlyTheDarkerHalfAndBrightensEverything) {
    const SyntheticGate gate;
    states::Overscan overscan;
    const auto [base, base_mask] = assemble(gate, overscan);
    ASSERT_FALSE(base.empty());
    // For each exposure the mask must not change, and each texel's colour must follow the host
    // rule from the unexposed image. For example, 0.3 under -1 becomes 0.15, and 0.8 under +1
    // clamps to 1.
    for (const float exposure : {-1.0f, 1.0f}) {
        SCOPED_TRACE(exposure);
        overscan.exposure = exposure;
        const auto [image, mask] = assemble(gate, overscan);
        ASSERT_EQ(image.size(), base.size());
        EXPECT_EQ(mask, base_mask);
        int darker = 0;
        for (std::size_t p = 0; p < base.size(); p += 4) {
            const rgba c{base[p], base[p + 1], base[p + 2], base[p + 3]};
            const bool changes = lum(c) < 0.5f || exposure >= 0.0f;
            darker += lum(c) < 0.5f;
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_NEAR(image[p + k], changes ? clamp01(c[k] * std::exp2(exposure)) : c[k], 1e-6f) << "texel " << p / 4;
            ASSERT_EQ(image[p + 3], c[3]);
        }
        // At least one texel must be darker than half, so the -1 case actually exercises
        // darkening.
        EXPECT_GT(darker, 0);
    }
}

TEST_F(OverscanAssemblerTest, TheGatesExposureOffsetAddsToTheSetting) {
    // A gate offset of +1 with a setting of -1 must give exactly what the plain gate gives at
    // setting 0.
    const SyntheticGate plain, raised({.id = "test_gate_raised", .exposure_offset = 1.0f});
    states::Overscan overscan;
    overscan.exposure = -1.0f;
    const auto [a, a_mask] = assemble(raised, overscan);
    overscan.exposure = 0.0f;
    const auto [b, b_mask] = assemble(plain, overscan);
    EXPECT_EQ(a, b);
}

TEST_F(OverscanAssemblerTest, WithoutPiecesForTheFrameThereIsNoLayer) {
    const SyntheticGate broken({.id = "test_gate_broken", .broken_shape = true});
    const auto frame = TextureHolder::Make(queue(), desc_2d(40, 24));
    // A gate whose shape is broken and a null definition both give no layer rather than throwing.
    EXPECT_EQ(OverscanAssembler(frame, broken.definition(), states::Overscan()).assemble(), nullptr);
    EXPECT_EQ(OverscanAssembler(frame, nullptr, states::Overscan()).assemble(), nullptr);
}

// Four threads, each on its own command queue, assemble different gates with different settings
// at once through the one process-wide gate cache, which keeps being reset under them. One-picture
// lists make every result deterministic: each must equal its single-threaded result. Also run
// under ThreadSanitizer (README).
TEST_F(OverscanAssemblerTest, FourThreadsAssembleTheirOwnGatesAtOnce) {
    struct job {
        std::unique_ptr<SyntheticGate> gate;
        states::Overscan overscan;
        void* queue = nullptr;
        std::vector<float> image, mask;
    };
    // Each job differs in gate sides, flip, mode, exposure or other settings, so a result mixed up
    // between threads would not match.
    std::vector<job> jobs(4);
    jobs[0].gate = std::make_unique<SyntheticGate>(synthetic_gate_options{.id = "threads_gate_0"});
    jobs[1].gate = std::make_unique<SyntheticGate>(synthetic_gate_options{.id = "threads_gate_1", .right = false});
    jobs[1].overscan.flip = true;
    jobs[1].overscan.exposure = -1.0f;
    jobs[2].gate = std::make_unique<SyntheticGate>(synthetic_gate_options{.id = "threads_gate_2", .left = false});
    jobs[2].overscan.perforation_mode = 1;
    jobs[2].overscan.gate_defocus.value = 40.0f;
    jobs[2].overscan.scale.value = 50.0f;
    jobs[3].gate = std::make_unique<SyntheticGate>(synthetic_gate_options{.id = "threads_gate_3", .exposure_offset = 1.0f});
    jobs[3].overscan.perforation_mode = 2;
    jobs[3].overscan.static_gate = false;
    jobs[3].overscan.exposure = 0.5f;

    // All queues come from the first device of the default list.
    auto& devices = gpu_device_cache_instance();
    const void* device = get_device_id(devices.get_default_device_list().front());
    // Each job's reference result is made first, one job at a time, before any thread starts.
    for (job& j : jobs) {
        j.queue = devices.get_command_queue(device);
        ASSERT_NE(j.queue, nullptr);
        const auto frame = TextureHolder::Make(j.queue, desc_2d(40, 24));
        const auto layer = OverscanAssembler(frame, j.gate->definition(), j.overscan).assemble();
        ASSERT_NE(layer, nullptr);
        j.image = download(layer->image);
        j.mask = download(layer->mask);
    }
    // The references must differ; otherwise a mix-up between jobs could not be detected.
    EXPECT_NE(jobs[0].image, jobs[1].image);

    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> threads;
    for (job& j : jobs)
        threads.emplace_back([&j, &mismatches, &failures] {
            try {
                for (int run = 0; run < 12; ++run) {
                    const auto frame = TextureHolder::Make(j.queue, desc_2d(40, 24));
                    const auto layer = OverscanAssembler(frame, j.gate->definition(), j.overscan).assemble();
                    std::vector<float> image, mask;
                    // A missing layer or a truthy return from get_contents_vector counts as a
                    // failure, and the run moves on.
                    if (!layer || layer->image->get_contents_vector(image) || layer->mask->get_contents_vector(mask)) {
                        ++failures;
                        continue;
                    }
                    if (image != j.image || mask != j.mask) ++mismatches;
                }
            } catch (...) {
                ++failures;
            }
        });
    for (auto& t : threads) t.join();
    // Queues are released only after every thread has joined.
    for (job& j : jobs) devices.release_command_queue(j.queue);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace korvell
