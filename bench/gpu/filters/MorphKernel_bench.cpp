// Dilate and erode of Full HD and UHD float RGBA frames, with images and with buffers, against
// cv::dilate and cv::erode on CV_32FC4 with the same square window. The memory floor is
// BM_memcpy_copy.
#include "bench/gpu/GpuBench.h"
#include "gpu/filters/DilateKernel.h"
#include "gpu/filters/ErodeKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace korvell::bench {
namespace {

/// Noise in [0, 1], so both windows have work to do at every pixel.
std::vector<float> noise_frame(int frame_width, int frame_height) {
    std::vector<float> pixels(static_cast<std::size_t>(frame_width) * static_cast<std::size_t>(frame_height) * 4);
    std::mt19937 engine(17);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : pixels) v = value(engine);
    return pixels;
}

/// OpenCV's result with the same window; replicated borders equal our clamped reads.
cv::Mat cv_morph(const std::vector<float>& frame, int frame_width, int frame_height, bool dilate, int size) {
    const cv::Mat source(frame_height, frame_width, CV_32FC4, const_cast<float*>(frame.data()));
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * size + 1, 2 * size + 1));
    cv::Mat destination;
    if (dilate) cv::dilate(source, destination, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    else cv::erode(source, destination, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    return destination;
}

template <typename K>
void run_morph(benchmark::State& state, bool dilate) {
    const int size = static_cast<int>(state.range(0));
    const StorageArgument storage(state, 1);
    const int frame_width = static_cast<int>(state.range(2)), frame_height = static_cast<int>(state.range(3));
    const auto frame = noise_frame(frame_width, frame_height);
    void* queue = bench_queue();
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(frame_width);
    desc.height = static_cast<std::uint64_t>(frame_height);
    const auto source = TextureHolder::Make(queue, desc, frame.data());
    const auto destination = TextureHolder::Make(queue, desc);
    K kernel(queue, source, destination, static_cast<std::size_t>(size), 1, true, "");
    kernel.process();
    std::vector<float> out;
    if (destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    // The horizontal pass writes half floats: agreement within their rounding.
    const cv::Mat expected = cv_morph(frame, frame_width, frame_height, dilate, size);
    float worst = 0.0f;
    for (std::size_t i = 0; i < out.size(); i += 997) worst = std::max(worst, std::fabs(out[i] - expected.ptr<float>()[i]));
    if (worst > 1e-3f) {
        state.SkipWithError("result differs from OpenCV's");
        return;
    }
    for (auto _ : state) kernel.process();
    state.counters["max_difference"] = worst;
}

void BM_dilate_kernel(benchmark::State& state) { run_morph<DilateKernel>(state, true); }
void BM_erode_kernel(benchmark::State& state) { run_morph<ErodeKernel>(state, false); }

void run_cv(benchmark::State& state, bool dilate) {
    const int size = static_cast<int>(state.range(0));
    const int frame_width = static_cast<int>(state.range(1)), frame_height = static_cast<int>(state.range(2));
    const auto frame = noise_frame(frame_width, frame_height);
    for (auto _ : state) {
        const cv::Mat result = cv_morph(frame, frame_width, frame_height, dilate, size);
        benchmark::DoNotOptimize(result.data);
    }
}

void BM_cv_dilate(benchmark::State& state) { run_cv(state, true); }
void BM_cv_erode(benchmark::State& state) { run_cv(state, false); }

// First argument: window half size (2 size + 1 texels).
void kernel_cases(benchmark::internal::Benchmark* benchmark) { storages_and_frames(benchmark, "size", {2, 7}); }
void cv_cases(benchmark::internal::Benchmark* benchmark) { frames(benchmark, "size", {2, 7}); }
BENCHMARK(BM_dilate_kernel)->Apply(kernel_cases);
BENCHMARK(BM_cv_dilate)->Apply(cv_cases);
BENCHMARK(BM_erode_kernel)->Apply(kernel_cases);
BENCHMARK(BM_cv_erode)->Apply(cv_cases);

} // namespace
} // namespace korvell::bench
