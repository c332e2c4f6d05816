// The tone kernels of the film look on a UHD float frame, each to be read against the pass
// kernel of this program (Bandwidth_bench.cpp: the same read and write with nothing in between),
// and the colour head, the heaviest of them, against a per-pixel CPU implementation of its
// formula over cv::parallel_for_. Every GPU result is checked against the host formula on a
// sample of pixels before timing.
#include "bench/framework/look/LookBench.h"
#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/look/WBKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostLook.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace korvell::bench {
namespace {

// The UHD size used by every benchmark here. The sample loop in time_kernel and set_frame_bytes
// take it from these constants, not from the textures.
constexpr std::size_t frame_width = 3840, frame_height = 2160;

// The cached look frame at this size, read both by the kernels' source textures and by the host
// formulas.
const std::vector<float>& colour_frame() { return look_frame(frame_width, frame_height); }

/// A second frame for the output blend: the colours in another order.
const std::vector<float>& other_frame() {
    // Built once, on first call, from a copy of the colour frame with red and blue swapped in
    // every pixel; green and alpha stay as they were. The blend therefore mixes two different
    // inputs.
    static const std::vector<float> pixels = [] {
        std::vector<float> p = colour_frame();
        for (std::size_t i = 0; i < p.size(); i += 4) std::swap(p[i], p[i + 2]);
        return p;
    }();
    return pixels;
}

State bench_state() {
    // Fixed non-zero settings shared by all tone benchmarks, each kernel reading its own part.
    State state;
    state.input.wb.temperature.value = 40.0f;
    state.input.wb.tint.value = -20.0f;
    state.expand.blacks.value = 5.0f;
    state.expand.whites.value = 95.0f;
    state.print_options.saturation.value = 80.0f;
    state.print_options.color_head.yellow.value = 10.0f;
    state.print_options.color_head.magenta.value = -5.0f;
    state.print_options.color_head.cyan.value = 15.0f;
    state.output.opacity.value = 70.0f;
    return state;
}

State toned_state() {
    // The same settings with toning switched on and set; only the two toned colour head benchmarks
    // use it.
    State state = bench_state();
    state.print_options.toning.enabled = true;
    state.print_options.toning.shadows.value = -40.0f;
    state.print_options.toning.midtones.value = 30.0f;
    state.print_options.toning.highlights.value = 50.0f;
    return state;
}

/// The host formula of the colour head for a State, as the kernel class maps it.
test::color_head_settings head_settings(const State& state) {
    const auto& head = state.print_options.color_head;
    const auto& toning = state.print_options.toning;
    // Toning values are multiplied by t, so with toning disabled the host sees 0 for shadows,
    // midtones and highlights, whatever the sliders hold.
    const float t = toning.enabled ? 1.0f : 0.0f;
    test::color_head_settings s;
    s.yellow = interpolate_range(head.yellow);
    s.magenta = interpolate_range(head.magenta);
    s.cyan = interpolate_range(head.cyan);
    s.preserve_exposure = interpolate_range(head.preserve_exposure);
    s.shadows = interpolate_range(toning.shadows) * t;
    s.midtones = interpolate_range(toning.midtones) * t;
    s.highlights = interpolate_range(toning.highlights) * t;
    s.opacity = interpolate_range(head.blending.opacity);
    return s;
}

using host_formula = std::function<test::rgba(std::size_t pixel)>;

// i counts pixels, not floats: pixel i starts at float i * 4.
test::rgba pixel_of(const std::vector<float>& frame, std::size_t i) {
    return {frame[i * 4], frame[i * 4 + 1], frame[i * 4 + 2], frame[i * 4 + 3]};
}

/// Runs the kernel once and compares a sample of its pixels with the host formula; skips the
/// benchmark when they differ by more than `tolerance`, else times the kernel until the queue
/// has finished (the kernels wait).
void time_kernel(benchmark::State& state, Kernel& kernel, const look_textures& frame, const host_formula& host,
                 float tolerance) {
    kernel.process();
    std::vector<float> out;
    if (frame.destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    float worst = 0.0f;
    // Every 997th pixel from pixel 0, comparing all four channels with the host's rgba.
    for (std::size_t i = 0; i < frame_width * frame_height; i += 997) {
        const test::rgba expected = host(i);
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(out[i * 4 + k] - expected[k]));
    }
    // A difference above tolerance skips the benchmark without timing it.
    if (!(worst <= tolerance)) {
        state.SkipWithError("the kernel differs from the host formula");
        return;
    }
    // Only process() is in the timed loop; the readback and comparison above run once.
    for (auto _ : state) kernel.process();
    state.counters["max_error_vs_host"] = worst;
    set_frame_bytes(state, frame_width, frame_height);
}

void BM_white_balance(benchmark::State& state) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    const State settings = bench_state();
    WBKernel kernel(queue, settings, frame.source, frame.destination, true, "");
    // Mapped once here, not inside the per-pixel host formula, so the sampled check stays cheap.
    const float temperature = interpolate_range(settings.input.wb.temperature);
    const float tint = interpolate_range(settings.input.wb.tint);
    time_kernel(state, kernel, frame, [&](std::size_t i) {
        const test::rgba c = pixel_of(colour_frame(), i);
        // The white balance works on colour alone; the input pixel's alpha is attached afterwards.
        return test::with_alpha(test::source_white_balance(test::rgb_of(c), temperature, tint), c[3]);
    }, 2e-5f);
}

void BM_film_compression(benchmark::State& state) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    const State settings = bench_state();
    FilmCompression kernel(queue, settings, frame.source, frame.destination, true, "");
    // The white point is its plain value divided by 100, while the other three go through
    // interpolate_range.
    const auto& record = settings.film_compression;
    time_kernel(state, kernel, frame, [&](std::size_t i) {
        return test::film_compression(pixel_of(colour_frame(), i), interpolate_range(record.impact),
                                      interpolate_range(record.range), record.white_point.value / 100.0f,
                                      interpolate_range(record.color_density));
    }, 2e-5f);
}

void BM_expand(benchmark::State& state) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    const State settings = bench_state();
    FilmExpandKernel kernel(queue, settings, frame.source, frame.destination, true, "");
    const auto& expand = settings.expand;
    time_kernel(state, kernel, frame, [&](std::size_t i) {
        // Blacks 5 and whites 95 become 0.05 and 0.95; impact and mode are passed on unchanged.
        return test::expand(pixel_of(colour_frame(), i), expand.blacks.value / 100.0f, expand.whites.value / 100.0f,
                            expand.value.impact, expand.value.mode);
    }, 2e-5f);
}

void BM_saturation(benchmark::State& state) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    const State settings = bench_state();
    FilmSaturationKernel kernel(queue, settings, frame.source, frame.destination, true, "");
    const float saturation = interpolate_range(settings.print_options.saturation);
    time_kernel(state, kernel, frame,
                [&](std::size_t i) { return test::saturation(pixel_of(colour_frame(), i), 0.0f, saturation); }, 2e-5f);
}

// Shared by the plain and the toned benchmarks; the host settings come from the same State the
// kernel is built with.
void color_head(benchmark::State& state, const State& settings) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    ColorHeadKernel kernel(queue, settings, frame.source, frame.destination, true, "");
    const test::color_head_settings host = head_settings(settings);
    time_kernel(
        state, kernel, frame, [&](std::size_t i) { return test::color_head(pixel_of(colour_frame(), i), host); },
        5e-4f);
}

void BM_color_head(benchmark::State& state) { color_head(state, bench_state()); }
void BM_color_head_toned(benchmark::State& state) { color_head(state, toned_state()); }

void BM_output_blend(benchmark::State& state) {
    void* queue = bench_queue();
    const look_textures frame = make_look_textures(queue, frame_width, frame_height);
    TextureDesc desc;
    desc.width = frame_width;
    desc.height = frame_height;
    // A second texture holding other_frame(), handed to the kernel as the unprocessed image; desc
    // sets only the width and height.
    const auto unprocessed = TextureHolder::Make(queue, desc, other_frame().data());
    const State settings = bench_state();
    OutputBlendKernel kernel(queue, settings, unprocessed, frame.source, frame.destination, true, "");
    const float opacity = interpolate_range(settings.output.opacity);
    // The expected colour is a linear mix from the unprocessed pixel to the processed one by
    // opacity: 0 gives the unprocessed colour, 1 the processed. Alpha comes from the unprocessed
    // pixel.
    time_kernel(state, kernel, frame, [&](std::size_t i) {
        const test::rgba in = pixel_of(colour_frame(), i), u = pixel_of(other_frame(), i);
        return test::rgba{u[0] + (in[0] - u[0]) * opacity, u[1] + (in[1] - u[1]) * opacity,
                          u[2] + (in[2] - u[2]) * opacity, u[3]};
    }, 1e-6f);
}

/// The colour head's formula per pixel on the CPU, rows spread over OpenCV's thread pool.
void cpu_color_head(const test::color_head_settings& settings, std::vector<float>& out) {
    const std::vector<float>& frame = colour_frame();
    // Each pixel writes only its own four floats, so row chunks running in parallel never overlap;
    // out must hold the whole frame.
    cv::parallel_for_(cv::Range(0, static_cast<int>(frame_height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (std::size_t x = 0; x < frame_width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * frame_width + x;
                const test::rgba c = test::color_head(pixel_of(frame, i), settings);
                std::copy(c.begin(), c.end(), &out[i * 4]);
            }
    });
}

void cpu_color_head_bench(benchmark::State& state, const State& settings) {
    std::vector<float> out(colour_frame().size());
    // Computed once before the loop, so the timing covers only the per-pixel formula, as the GPU
    // run covers only process().
    const test::color_head_settings host = head_settings(settings);
    for (auto _ : state) {
        cpu_color_head(host, out);
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, frame_width, frame_height);
}

// Uses the same two States as the GPU colour head benchmarks, so each pair times the same work.
void BM_cpu_color_head(benchmark::State& state) { cpu_color_head_bench(state, bench_state()); }
void BM_cpu_color_head_toned(benchmark::State& state) { cpu_color_head_bench(state, toned_state()); }

// Wall-clock time, because the work runs on the GPU or on OpenCV's worker threads, which the
// calling thread's CPU time would not include.
BENCHMARK(BM_white_balance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_film_compression)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_expand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_saturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_output_blend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_color_head)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cpu_color_head)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_color_head_toned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cpu_color_head_toned)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace korvell::bench
