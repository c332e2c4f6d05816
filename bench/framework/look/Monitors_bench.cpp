// The false-colour and clipping monitors on Full HD and UHD frames against multi-threaded CPU
// versions over cv::parallel_for_; the pass kernel and memcpy of the same frames run in the same
// program (Bandwidth_bench.cpp). The false-colour monitor is timed without its legend, with its
// legend in a kernel kept from frame to frame, with a new kernel per frame as the post chain
// builds it (later frames: the fits come from the fit cache), and on a first frame, which also
// decodes both legend pictures and fits them.
#include "bench/framework/look/LookBench.h"
#include "framework/look/ClippingColorsKernel.h"
#include "framework/look/FalseColorsKernel.h"
#include "framework/look/overlay_image_cache.h"
#include "framework/processor/Settings.h"
#include "tests/framework/look/HostMonitors.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvell::bench {
namespace {

constexpr float low = 5.0f / 255.0f, high = 250.0f / 255.0f;

void cpu_false_colors(const std::vector<float>& frame, std::vector<float>& out) {
    const int pixels = static_cast<int>(frame.size() / 4);
    cv::parallel_for_(cv::Range(0, pixels), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const float* c = &frame[static_cast<std::size_t>(i) * 4];
            const float scaled = (0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2]) * 15.0f;
            const int index = !(scaled > 0.0f) ? 0 : scaled >= 15.0f ? 15 : static_cast<int>(scaled);
            const auto& p = test::false_palette[static_cast<std::size_t>(index)];
            float* o = &out[static_cast<std::size_t>(i) * 4];
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = c[3];
        }
    });
}

void cpu_clipping(const std::vector<float>& frame, std::vector<float>& out) {
    const int pixels = static_cast<int>(frame.size() / 4);
    cv::parallel_for_(cv::Range(0, pixels), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * 4;
            const auto c = test::clipping_color({frame[at], frame[at + 1], frame[at + 2], frame[at + 3]}, low, high);
            std::copy(c.begin(), c.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        }
    });
}

/// Share of texels that differ by more than 1e-5: a zone boundary may round either way.
double mismatch(const std::vector<float>& gpu, const std::vector<float>& cpu) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < gpu.size(); i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            if (std::fabs(gpu[i + k] - cpu[i + k]) > 1e-5f) {
                ++differing;
                break;
            }
    return static_cast<double>(differing) / static_cast<double>(gpu.size() / 4);
}

/// Times a monitor kernel made by `make`(queue) on the frame after one run agrees with the CPU
/// version: it is skipped when they differ on more than one texel in 10,000.
template <typename Make, typename Cpu>
void time_checked_kernel(benchmark::State& state, Make make, Cpu cpu) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    const auto kernel = make(queue);
    kernel->process_textures(frame.source, frame.destination);
    std::vector<float> gpu;
    if (frame.destination->get_contents_vector(gpu)) {
        state.SkipWithError("read failed");
        return;
    }
    std::vector<float> reference(gpu.size());
    cpu(look_frame(width, height), reference);
    const double share = mismatch(gpu, reference);
    state.counters["mismatch_share"] = share;
    if (share > 1e-4) {
        state.SkipWithError("GPU and CPU monitors disagree");
        return;
    }
    for (auto _ : state) kernel->process_textures(frame.source, frame.destination);
    set_frame_bytes(state, width, height);
}

template <typename Cpu>
void time_cpu(benchmark::State& state, Cpu cpu) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    const auto& frame = look_frame(width, height);
    std::vector<float> out(frame.size());
    for (auto _ : state) {
        cpu(frame, out);
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, width, height);
}

void BM_false_colors_no_legend(benchmark::State& state) {
    time_checked_kernel(
        state,
        [](void* queue) {
            return std::make_unique<FalseColorsKernel>(queue, FalseColorsKernel::Options{false}, nullptr, nullptr, true, "");
        },
        cpu_false_colors);
}

void BM_false_colors_cpu(benchmark::State& state) { time_cpu(state, cpu_false_colors); }

/// A frame of the benchmark's size with the legend mirrored as the plug-in sets it.
struct legend_frame {
    explicit legend_frame(const benchmark::State& state)
        : width(static_cast<std::size_t>(state.range(0))), height(static_cast<std::size_t>(state.range(1))),
          queue(bench_queue()), textures(make_look_textures(queue, width, height)) {
        processor::set_false_colors_overlay_type(1000);
    }
    void run(FalseColorsKernel& kernel) const { kernel.process_textures(textures.source, textures.destination); }

    std::size_t width, height;
    void* queue;
    look_textures textures;
};

/// The legend in a kernel kept from frame to frame: three passes, nothing refitted.
void BM_false_colors_legend_kept_kernel(benchmark::State& state) {
    const legend_frame frame(state);
    FalseColorsKernel kernel(frame.queue, nullptr, nullptr, true, "");
    frame.run(kernel);
    if (!kernel.get_fitted() || !kernel.get_scale().get_fitted()) {
        state.SkipWithError("the legend pictures did not decode");
        return;
    }
    for (auto _ : state) frame.run(kernel);
    set_frame_bytes(state, frame.width, frame.height);
}

/// Later frames as the post chain runs them: a new kernel per frame, the legend pictures and
/// their fits from the caches.
void BM_false_colors_legend_later_frames(benchmark::State& state) {
    const legend_frame frame(state);
    for (auto _ : state) {
        FalseColorsKernel kernel(frame.queue, nullptr, nullptr, true, "");
        frame.run(kernel);
    }
    set_frame_bytes(state, frame.width, frame.height);
}

/// A first frame's work: both legend pictures decoded (into caches of their own, so every
/// iteration decodes) and fitted to the frame (by plain overlay kernels, which share no fits),
/// then the three passes of a kernel.
void BM_false_colors_legend_first_frame(benchmark::State& state) {
    const legend_frame frame(state);
    FalseColorsKernel kernel(frame.queue, nullptr, nullptr, true, "");
    frame.run(kernel);
    const int index = overlay::overlay_resolution_index(frame.textures.destination);
    for (auto _ : state) {
        overlay::false_color_gradient_image gradient;
        overlay::false_color_scale_image scale;
        for (const auto& picture : {gradient.get_image(frame.queue, index), scale.get_image(frame.queue, index)}) {
            if (!picture) {
                state.SkipWithError("the legend pictures did not decode");
                return;
            }
            OverlayKernel(frame.queue, nullptr, frame.textures.destination, picture, {}, 1, true, "");
        }
        frame.run(kernel);
    }
    set_frame_bytes(state, frame.width, frame.height);
}

/// Decoding one legend picture (PNG, 3840 x 2160) into a float texture.
void BM_legend_decode(benchmark::State& state) {
    void* queue = bench_queue();
    for (auto _ : state) {
        overlay::false_color_gradient_image gradient;
        benchmark::DoNotOptimize(gradient.get_image(queue));
    }
}

/// Fitting one legend picture to the frame: allocation and bicubic resample.
void BM_legend_fit(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto picture = overlay::false_color_gradient_instance().get_image(queue);
    const auto frame = make_look_textures(queue, width, height);
    for (auto _ : state) OverlayKernel(queue, nullptr, frame.destination, picture, {}, 1, true, "");
}

void BM_clipping_colors_kernel(benchmark::State& state) {
    time_checked_kernel(
        state,
        [](void* queue) {
            return std::make_unique<ClippingColorsKernel>(queue, ClippingColorsKernel::Thresholds{low, high}, nullptr,
                                                          nullptr, true, "");
        },
        cpu_clipping);
}

void BM_clipping_colors_cpu(benchmark::State& state) { time_cpu(state, cpu_clipping); }

BENCHMARK(BM_false_colors_no_legend)->Apply(frame_sizes);
BENCHMARK(BM_false_colors_cpu)->Apply(frame_sizes);
BENCHMARK(BM_false_colors_legend_kept_kernel)->Apply(frame_sizes);
BENCHMARK(BM_false_colors_legend_later_frames)->Apply(frame_sizes);
BENCHMARK(BM_false_colors_legend_first_frame)->Apply(frame_sizes);
BENCHMARK(BM_legend_decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_legend_fit)->Apply(frame_sizes);
BENCHMARK(BM_clipping_colors_kernel)->Apply(frame_sizes);
BENCHMARK(BM_clipping_colors_cpu)->Apply(frame_sizes);

} // namespace
} // namespace korvell::bench
