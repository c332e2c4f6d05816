// HDR and negative input is normal: a frame of random values in [-0.5, 4] in every channel, with
// a few extreme finite values, through each tone kernel and each glow or fringe kernel, at its
// defaults and at settings that reach its edge cases, gives finite values only.
#include "framework/look/CAReductionKernel.h"
#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/look/ScanGrainKernel.h"
#include "framework/look/WBKernel.h"

#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace korvell {
namespace {

// An empty fixture; GpuTest supplies the queue that every kernel below is built on.
class FiniteOutputTest : public test::GpuTest {};

using make_kernel = std::function<std::unique_ptr<Kernel>(const void*, const State&, test::frame&)>;

// Builds a kernel of type K over the frame's textures, passing the state through unchanged.
template <typename K>
make_kernel maker() {
    return [](const void* queue, const State& state, test::frame& f) {
        return std::make_unique<K>(queue, state, f.source, f.destination, true, "");
    };
}

/// A grain kernel with a canvas twice the frame, softening it and with its amounts up.
template <typename K>
make_kernel grain_maker() {
    // Copies the state so the caller's State stays untouched, then changes only the grain
    // settings.
    return [](const void* queue, const State& state, test::frame& f) {
        State grain = state;
        // For the 64 by 64 frame below, this gives a 128 by 128 canvas.
        grain.grain_options.canvas_size = {2.0f * static_cast<float>(f.width), 2.0f * static_cast<float>(f.height)};
        grain.grain_options.resolution_factor.value = 0.0f;
        grain.grain_options.amount.value = 100.0f;
        grain.grain_options.shadows.value = 100.0f;
        grain.grain_options.highlights.value = 100.0f;
        return std::make_unique<K>(queue, grain, f.source, f.destination, true, "");
    };
}

// Settings at or near the ends of their ranges for every kernel under test, so edge cases in the
// formulas are reached.
State edge_state() {
    State state;
    state.input.wb.temperature.value = -100.0f;
    state.input.wb.tint.value = 100.0f;
    state.film_compression.impact.value = 100.0f;
    state.film_compression.range.value = 100.0f;
    state.film_compression.white_point.value = 0.0f;
    state.film_compression.color_density.value = 30.0f;
    state.expand.blacks.value = 30.0f;
    state.expand.whites.value = 30.0f;
    state.expand.value.impact = 0.6f;
    state.print_options.saturation.value = 40.0f;
    auto& head = state.print_options.color_head;
    head.yellow.value = 50.0f;
    head.magenta.value = -50.0f;
    head.cyan.value = 30.0f;
    head.preserve_exposure.value = 60.0f;
    head.blending.opacity.value = 70.0f;
    state.print_options.toning.enabled = true;
    state.print_options.toning.shadows.value = -100.0f;
    state.print_options.toning.midtones.value = 100.0f;
    state.print_options.toning.highlights.value = 100.0f;
    state.output.opacity.value = 40.0f;
    state.input.ca_reduction.amount.value = 100.0f;
    state.input.ca_reduction.details.value = 100.0f;
    auto& h = state.halation_options;
    h.enabled = true;
    h.exposure.low.value = 100.0f;
    // Low is set above high, so the halation exposure range is inverted.
    h.exposure.high.value = 0.0f;
    h.local_diffusion.value = 100.0f;
    h.power.value = 100.0f;
    h.smoothness.value = 100.0f;
    h.blue_compensation.value = 100.0f;
    h.global_diffusion.value = 100.0f;
    h.opacity.value = 100.0f;
    auto& b = state.bloom_options;
    b.enabled = true;
    // A lights mask level of 0 together with the maxima below pushes the bloom to its extremes.
    b.lights_mask_level.value = 0.0f;
    b.bloom.thresholds.upper_value = 100.0f;
    b.bloom.diffusion_amount.value = 100.0f;
    b.bloom.brightness_amplify.value = 100.0f;
    b.falloff.value = 100.0f;
    b.saturation.value = 0.0f;
    b.impact.value = 100.0f;
    return state;
}

TEST_F(FiniteOutputTest, RandomHdrFrameThroughEveryKernel) {
    constexpr std::size_t width = 64, height = 64;
    // Seed 11 for the second frame that only the output blend reads, and seed 7 for the main
    // frame, so the two frames differ everywhere.
    auto unprocessed_pixels = test::random_pixels(width * height, -0.5f, 4.0f, 11);
    auto pixels = test::random_pixels(width * height, -0.5f, 4.0f, 7);
    // Extreme finite values in every channel, alpha too, at a few texels of both frames.
    const float extremes[] = {65504.0f, -65504.0f, 1e30f, -1e30f, 3e38f, -3e38f, 1e-30f};
    for (std::size_t i = 0; i < std::size(extremes); ++i)
        for (std::size_t k = 0; k < 4; ++k) {
            // Texels 0, 37, 74 up to 222 each get four extremes, with the starting point rotated
            // by texel; texel 0 gets 65504, -65504, 1e30, -1e30, and the unprocessed frame at
            // texel 0 gets -1e30, 3e38, -3e38, 1e-30 because of the offset of 3.
            pixels[(i * 37) * 4 + k] = extremes[(i + k) % std::size(extremes)];
            unprocessed_pixels[(i * 37) * 4 + k] = extremes[(i + k + 3) % std::size(extremes)];
        }
    // Uploaded once and captured by reference in the output blend case, so it must outlive the
    // loop below.
    const auto unprocessed = test::upload(queue(), width, height, unprocessed_pixels);
    struct kernel_case {
        const char* name;
        make_kernel make;
    };
    const kernel_case kernels[] = {
        {"white balance", maker<WBKernel>()},
        {"film compression", maker<FilmCompression>()},
        {"expand", maker<FilmExpandKernel>()},
        {"saturation", maker<FilmSaturationKernel>()},
        {"colour head", maker<ColorHeadKernel>()},
        {"film grain", grain_maker<FilmGrainKernel>()},
        {"scan grain", grain_maker<ScanGrainKernel>()},
        {"output blend",
         [&](const void* queue, const State& state, test::frame& f) -> std::unique_ptr<Kernel> {
             // The output blend takes the unprocessed texture as an extra input, ahead of the
             // frame's own source and destination.
             return std::make_unique<OutputBlendKernel>(queue, state, unprocessed, f.source, f.destination, true, "");
         }},
        {"chromatic-aberration reduction", maker<CAReductionKernel>()},
        {"halation", maker<HalationKernel>()},
        {"bloom", maker<FilmBloomKernel>()},
        {"halation and bloom", maker<HalationBloomMixer>()},
    };
    // Edge settings with colour head density preservation and the luminosity expand mode, reaching
    // branches that the plain edge state does not.
    State density = edge_state();
    density.print_options.color_head.preserve_density = true;
    density.expand.value.mode = 1; // Luminosity
    State mask_views = edge_state();
    mask_views.halation_options.mask_view.mode = true;
    mask_views.bloom_options.mask_view.mode = true;
    // Twelve kernels times four states gives 48 runs.
    const std::pair<const char*, State> states[] = {
        {"defaults", State{}}, {"edges", edge_state()}, {"Color modes", density}, {"mask views", mask_views}};
    test::frame f(queue(), width, height, pixels);
    for (const auto& k : kernels)
        for (const auto& [state_name, state] : states) {
            SCOPED_TRACE(std::string(k.name) + ", " + state_name);
            // A new kernel for each pair, so no state carries over between runs.
            const auto kernel = k.make(queue(), state, f);
            const auto out = test::run(*kernel);
            std::size_t bad = 0;
            // Counts the non-finite values rather than reporting each one, so a failure gives a
            // single line.
            for (const float v : out) bad += std::isfinite(v) ? 0 : 1;
            EXPECT_EQ(bad, 0u);
        }
}

} // namespace
} // namespace korvell
