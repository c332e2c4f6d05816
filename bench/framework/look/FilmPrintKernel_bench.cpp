// The print on Full HD and UHD frames: the lookup with an unchanged LUT, the 65^3 LUT bake alone,
// and the whole stage with settings that change every frame (film breath: a bake and a lookup per
// frame), against a multi-threaded CPU trilinear lookup over cv::parallel_for_. The pass kernel
// and memcpy of the same frames run in the same program (Bandwidth_bench.cpp).
#include "bench/framework/look/LookBench.h"
#include "framework/look/FilmPrintKernel.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace korvell::bench {
namespace {

constexpr int lut_size = 65;

/// Print-film emulation, +0.7 stops, some contrast and colour density.
State print_state(float exposure = 0.7f) {
    State state;
    state.print_options.print_film_emulation = true;
    state.print_options.exposure = exposure;
    state.print_options.tonal_contrast.value = 15.0f;
    state.print_options.color_density.value = 20.0f;
    return state;
}

/// The sampler's trilinear read at the clamped colour (node i at (i + 0.5) / 65), mixed by the
/// opacity; alpha kept.
void cpu_print(const std::vector<float>& frame, std::vector<float>& out, const std::vector<float>& lut, float opacity,
               std::size_t width, std::size_t height) {
    const auto at = [&](int r, int g, int b) {
        return &lut[((static_cast<std::size_t>(b) * lut_size + static_cast<std::size_t>(g)) * lut_size +
                     static_cast<std::size_t>(r)) * 4];
    };
    cv::parallel_for_(cv::Range(0, static_cast<int>(height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t p = (static_cast<std::size_t>(y) * width + x) * 4;
                int i0[3], i1[3];
                float f[3];
                for (int k = 0; k < 3; ++k) {
                    const float u = std::clamp(frame[p + static_cast<std::size_t>(k)], 0.0f, 1.0f) * lut_size - 0.5f;
                    const float base = std::floor(u);
                    f[k] = u - base;
                    i0[k] = std::max(static_cast<int>(base), 0);
                    i1[k] = std::min(static_cast<int>(base) + 1, lut_size - 1);
                }
                float printed[3] = {0.0f, 0.0f, 0.0f};
                for (int corner = 0; corner < 8; ++corner) {
                    const bool r = corner & 1, g = corner & 2, b = corner & 4;
                    const float w = (r ? f[0] : 1 - f[0]) * (g ? f[1] : 1 - f[1]) * (b ? f[2] : 1 - f[2]);
                    const float* node = at(r ? i1[0] : i0[0], g ? i1[1] : i0[1], b ? i1[2] : i0[2]);
                    for (int k = 0; k < 3; ++k) printed[k] += w * node[k];
                }
                for (std::size_t k = 0; k < 3; ++k) out[p + k] = frame[p + k] + (printed[k] - frame[p + k]) * opacity;
                out[p + 3] = frame[p + 3];
            }
    });
}

/// Runs the print once and checks it against the CPU lookup of its own LUT; false (with the
/// benchmark skipped) when they disagree.
bool check_against_cpu(benchmark::State& state, FilmPrintKernel& print, const look_textures& frame, std::size_t width,
                       std::size_t height) {
    print.process();
    std::vector<float> gpu, lut;
    if (frame.destination->get_contents_vector(gpu) || print.get_profile()->get_print_lut()->get_contents_vector(lut)) {
        state.SkipWithError("read failed");
        return false;
    }
    std::vector<float> cpu(gpu.size());
    cpu_print(look_frame(width, height), cpu, lut, FilmPrintKernel::opacity(print.get_state().print_options), width,
              height);
    float worst = 0.0f;
    for (std::size_t i = 0; i < gpu.size(); i += 4 * 101)
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(gpu[i + k] - cpu[i + k]));
    state.counters["max_error_vs_cpu"] = worst;
    if (worst > 2e-3f) {
        state.SkipWithError("GPU and CPU lookups disagree");
        return false;
    }
    return true;
}

void BM_print_lookup(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    FilmPrintKernel print(queue, print_state(), frame.source, frame.destination, true, "");
    if (!check_against_cpu(state, print, frame, width, height)) return;
    for (auto _ : state) print.process();
    set_frame_bytes(state, width, height);
}

/// A new exposure every frame, as film breath gives.
void BM_print_stage_changing_settings(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    FilmPrintKernel print(queue, print_state(), frame.source, frame.destination, true, "");
    if (!check_against_cpu(state, print, frame, width, height)) return;
    float breath = 0.0f;
    for (auto _ : state) {
        breath += 0.001f;
        print.set_state(print_state(0.7f + breath));
        print.process();
    }
    set_frame_bytes(state, width, height);
}

void BM_print_lut_bake(benchmark::State& state) {
    void* queue = bench_queue();
    impl::FilmPrintKernelProfile profile(queue, print_state(), true, "");
    float breath = 0.0f;
    for (auto _ : state) {
        breath += 0.001f;
        profile.set_state(print_state(0.7f + breath));
        profile.process();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lut_size * lut_size * lut_size);
}

void BM_print_cpu_lookup(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    impl::FilmPrintKernelProfile profile(queue, print_state(), true, "");
    profile.process();
    std::vector<float> lut;
    if (profile.get_print_lut()->get_contents_vector(lut)) {
        state.SkipWithError("read failed");
        return;
    }
    const auto& frame = look_frame(width, height);
    std::vector<float> out(frame.size());
    const float opacity = FilmPrintKernel::opacity(print_state().print_options);
    for (auto _ : state) {
        cpu_print(frame, out, lut, opacity, width, height);
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, width, height);
}

BENCHMARK(BM_print_lookup)->Apply(frame_sizes);
BENCHMARK(BM_print_stage_changing_settings)->Apply(frame_sizes);
BENCHMARK(BM_print_cpu_lookup)->Apply(frame_sizes);
BENCHMARK(BM_print_lut_bake)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace korvell::bench
