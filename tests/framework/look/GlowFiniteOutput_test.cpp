// HDR and negative input is normal: a frame of random values in [-0.5, 4] in every channel, with
// a few extreme finite values, through the chromatic-aberration reduction, halation, bloom and
// both glows together, at their defaults and at settings that reach their edge cases, gives
// finite values only.
#include "framework/look/CAReductionKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"

#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace korvell {
namespace {

// An empty fixture; GpuTest supplies the queue for the kernels.
class GlowFiniteOutputTest : public test::GpuTest {};

using make_kernel = std::function<std::unique_ptr<Kernel>(const void*, const State&, test::frame&)>;

// Builds a kernel of type K over the frame's textures with the state unchanged.
template <typename K>
make_kernel maker() {
    return [](const void* queue, const State& state, test::frame& f) {
        return std::make_unique<K>(queue, state, f.source, f.destination, true, "");
    };
}

// Sets only the three enabled flags, so the defaults case runs each effect with its own default
// options.
State enabled_state() {
    State state;
    state.input.ca_reduction.enabled = true;
    state.halation_options.enabled = true;
    state.bloom_options.enabled = true;
    return state;
}

// Starts from enabled_state so that all three effects stay on while their settings go to the
// edges.
State edge_state() {
    State state = enabled_state();
    state.input.ca_reduction.amount.value = 100.0f;
    state.input.ca_reduction.details.value = 100.0f;
    auto& h = state.halation_options;
    // Low is set above high, so the exposure range is inverted.
    h.exposure.low.value = 100.0f;
    h.exposure.high.value = 0.0f;
    h.local_diffusion.value = 100.0f;
    h.power.value = 100.0f;
    h.smoothness.value = 100.0f;
    h.blue_compensation.value = 100.0f;
    h.global_diffusion.value = 100.0f;
    h.opacity.value = 100.0f;
    auto& b = state.bloom_options;
    b.lights_mask_level.value = 0.0f;
    b.bloom.thresholds.upper_value = 100.0f;
    b.bloom.diffusion_amount.value = 100.0f;
    b.bloom.brightness_amplify.value = 100.0f;
    b.falloff.value = 100.0f;
    b.saturation.value = 0.0f;
    b.impact.value = 100.0f;
    return state;
}

TEST_F(GlowFiniteOutputTest, RandomHdrFrameThroughEveryKernel) {
    constexpr std::size_t width = 64, height = 64;
    // Seed 17, so this frame is not the one the other finite-output test uses.
    auto pixels = test::random_pixels(width * height, -0.5f, 4.0f, 17);
    const float extremes[] = {65504.0f, -65504.0f, 1e30f, -1e30f, 3e38f, -3e38f, 1e-30f};
    for (std::size_t i = 0; i < std::size(extremes); ++i)
        for (std::size_t k = 0; k < 4; ++k) pixels[(i * 37) * 4 + k] = extremes[(i + k) % std::size(extremes)];
    struct kernel_case {
        const char* name;
        make_kernel make;
    };
    // Four kernels times three states gives 12 runs.
    const kernel_case kernels[] = {{"chromatic-aberration reduction", maker<CAReductionKernel>()},
                                   {"halation", maker<HalationKernel>()},
                                   {"bloom", maker<FilmBloomKernel>()},
                                   {"halation and bloom", maker<HalationBloomMixer>()}};
    // The edge settings with both mask views on, so that the mask output paths are checked as well
    // as the blended ones.
    State mask_views = edge_state();
    mask_views.halation_options.mask_view.mode = true;
    mask_views.bloom_options.mask_view.mode = true;
    const std::pair<const char*, State> states[] = {
        {"defaults", enabled_state()}, {"edges", edge_state()}, {"mask views", mask_views}};
    // One frame shared by all runs; only the kernel and its state change.
    test::frame f(queue(), width, height, pixels);
    for (const auto& k : kernels)
        for (const auto& [state_name, state] : states) {
            SCOPED_TRACE(std::string(k.name) + ", " + state_name);
            // A new kernel per pair, so earlier settings cannot leak into later runs.
            const auto kernel = k.make(queue(), state, f);
            const auto out = test::run(*kernel);
            std::size_t bad = 0;
            // Any NaN or infinity in any channel, alpha included, counts as bad.
            for (const float v : out) bad += std::isfinite(v) ? 0 : 1;
            EXPECT_EQ(bad, 0u);
        }
}

} // namespace
} // namespace korvell
