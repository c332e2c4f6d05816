// Mixing an overlay into a Full HD or UHD frame (the halation's use of the blend kernel), with
// images and with buffers, against cv::addWeighted on CV_32FC4 and memcpy of the frame's bytes.
#include "bench/gpu/GpuBench.h"
#include "gpu/filters/BlendKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace korvell::bench {
namespace {

// Mixes an overlay into a frame with the blend kernel, checks the result against cv::addWeighted
// once before timing, then times only the kernel. The reference uses weight 0.25 for the overlay
// and 0.75 for the base, from opacity 0.5 applied twice. The OpenCV benchmark runs the same mix on
// the same two frames on the CPU, and both count three frames of bytes per run.
constexpr int mix_mode = 3; // KRVL_Mix
// Mix at opacity t moves the base by t towards the overlay twice (mode opacity, then weights).
constexpr float opacity = 0.5f, overlay_weight = opacity * opacity;

// The ramp with red and blue swapped in each pixel, so the overlay differs from the base in those
// channels while alpha stays 1.
std::vector<float> overlay_frame(int width, int height) {
    auto frame = ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < frame.size(); i += 4) std::swap(frame[i], frame[i + 2]);
    return frame;
}

void BM_blend_kernel_mix(benchmark::State& state) {
    // Forces the storage of argument 0 until the function returns, so the textures and kernel
    // below are made in it.
    const StorageArgument storage(state, 0);
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    void* queue = bench_queue();
    const auto base = ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const auto over = overlay_frame(width, height);
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(width);
    desc.height = static_cast<std::uint64_t>(height);
    const auto source = TextureHolder::Make(queue, desc, base.data());
    const auto overlay = TextureHolder::Make(queue, desc, over.data());
    const auto destination = TextureHolder::Make(queue, desc);
    BlendKernel blend(queue, source, destination, overlay, nullptr, opacity, mix_mode, 0, true, "");
    blend.process();
    std::vector<float> out;
    if (destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    cv::Mat expected;
    cv::addWeighted(cv::Mat(height, width, CV_32FC4, const_cast<float*>(base.data())), 1.0 - overlay_weight,
                    cv::Mat(height, width, CV_32FC4, const_cast<float*>(over.data())), overlay_weight, 0.0, expected);
    float worst = 0.0f;
    // Samples every 331st pixel (a stride of 4 * 331 floats) across all four channels: about 6,265
    // pixels at Full HD.
    for (std::size_t i = 0; i < out.size(); i += 4 * 331)
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(out[i + k] - expected.ptr<float>()[i + k]));
    if (worst > 1e-4f) {
        state.SkipWithError("blend result differs from cv::addWeighted");
        return;
    }
    for (auto _ : state) blend.process();
    state.counters["max_error_vs_opencv"] = worst;
    // Per run, two frames are read and one is written, at 16 bytes per pixel.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 16 * 3);
}

void BM_cv_add_weighted(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto base = ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    auto over = overlay_frame(width, height);
    // These Mats wrap the vectors without copying; addWeighted allocates `out` on the first call
    // and reuses it afterwards.
    const cv::Mat a(height, width, CV_32FC4, base.data()), b(height, width, CV_32FC4, over.data());
    cv::Mat out;
    for (auto _ : state) {
        cv::addWeighted(a, 1.0 - overlay_weight, b, overlay_weight, 0.0, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 16 * 3);
}

BENCHMARK(BM_blend_kernel_mix)->Apply(storages_and_frames);
BENCHMARK(BM_cv_add_weighted)->Apply(frames);

} // namespace
} // namespace korvell::bench
