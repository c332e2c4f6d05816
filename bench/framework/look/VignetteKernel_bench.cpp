// The vignette on Full HD and UHD frames against a multi-threaded CPU vignette over
// cv::parallel_for_; the pass kernel and memcpy of the same frames run in the same program
// (Bandwidth_bench.cpp).
#include "bench/framework/look/LookBench.h"
#include "framework/look/VignetteKernel.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace korvell::bench {
namespace {

/// A visible vignette: -1.5 stops, size 0.45, feather 0.3, slightly elliptical, 80 % opacity.
State vignette_state() {
    // Slider values. cpu_vignette hard-codes what they stand for, so a change here needs the
    // matching change there.
    State state;
    state.vignette_options.exposure.value = -1.5f;
    state.vignette_options.gradient[0].value = 45.0f;
    state.vignette_options.gradient[1].value = 30.0f;
    state.vignette_options.ratio.value = 20.0f;
    state.vignette_options.opacity.value = 80.0f;
    return state;
}

/// The same vignette on the CPU: start 0.15, end 0.75, ratio 0.2, opacity 0.8, centre (0.5, 0.5).
void cpu_vignette(const std::vector<float>& frame, std::vector<float>& out, std::size_t width, std::size_t height) {
    // Start and end are the size minus and plus the feather, 0.45 ∓ 0.3. gain is 2^-1.5 ≈ 0.354,
    // the -1.5 stops.
    const float start = 0.15f, end = 0.75f, ratio = 0.2f, opacity = 0.8f, gain = std::exp2(-1.5f);
    // Distances are measured in frame heights, with x stretched by the aspect ratio and by 1 +
    // ratio. For 1920 x 1080 that factor is 1.778 * 1.2 ≈ 2.133.
    const float w = static_cast<float>(width), h = static_cast<float>(height), scale_u = w / h * (1.0f + ratio);
    cv::parallel_for_(cv::Range(0, static_cast<int>(height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float dy = (static_cast<float>(y) + 0.5f) / h - 0.5f;
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                const float dx = ((static_cast<float>(x) + 0.5f) / w - 0.5f) * scale_u;
                // Smoothstep between start and end. The centre pixel gets percent 0 and stays
                // unchanged. A Full HD corner, at about sqrt(1.067^2 + 0.5^2) ≈ 1.18, gets percent
                // 1 and the full gain.
                const float t = std::clamp((std::sqrt(dx * dx + dy * dy) - start) / (end - start), 0.0f, 1.0f);
                const float percent = t * t * (3.0f - 2.0f * t);
                const float a = frame[at + 3];
                // For a non-negative input alpha this is at least 0.8, so the division below is by
                // a non-zero value.
                const float alpha = opacity + a * (1.0f - opacity);
                for (int k = 0; k < 3; ++k) {
                    const float c = frame[at + static_cast<std::size_t>(k)];
                    const float v = c + (c * gain - c) * percent;
                    const float n = std::clamp((v * opacity + c * a * (1.0f - opacity)) / alpha, 0.0f, 1.0f);
                    // Worked example for c = 0.5 and a = 1 at a corner: v ≈ 0.177, n = 0.177 * 0.8
                    // + 0.1 ≈ 0.241, and out = 0.5 + (0.241 - 0.5) * 0.8 ≈ 0.293.
                    out[at + static_cast<std::size_t>(k)] = c + (n - c) * opacity;
                }
                out[at + 3] = std::min(alpha, 1.0f);
            }
        }
    });
}

void BM_vignette_kernel(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    VignetteKernel vignette(queue, vignette_state(), frame.source, frame.destination, true, "");
    // One run before comparing. The CPU reference is computed over the whole frame, and then every
    // 101st pixel is compared on all four channels.
    vignette.process();
    std::vector<float> gpu;
    if (frame.destination->get_contents_vector(gpu)) {
        state.SkipWithError("read failed");
        return;
    }
    std::vector<float> cpu(gpu.size());
    cpu_vignette(look_frame(width, height), cpu, width, height);
    float worst = 0.0f;
    for (std::size_t i = 0; i < gpu.size(); i += 4 * 101)
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(gpu[i + k] - cpu[i + k]));
    if (worst > 1e-4f) {
        state.SkipWithError("GPU and CPU vignettes disagree");
        return;
    }
    // Only the kernel is timed; the CPU reference and the comparison run once beforehand.
    for (auto _ : state) vignette.process();
    state.counters["max_error_vs_cpu"] = worst;
    set_frame_bytes(state, width, height);
}

void BM_vignette_cpu(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    const auto& frame = look_frame(width, height);
    std::vector<float> out(frame.size());
    for (auto _ : state) {
        cpu_vignette(frame, out, width, height);
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, width, height);
}

BENCHMARK(BM_vignette_kernel)->Apply(frame_sizes);
BENCHMARK(BM_vignette_cpu)->Apply(frame_sizes);

} // namespace
} // namespace korvell::bench
