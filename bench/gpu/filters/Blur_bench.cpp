// FastBlur and GaussianBlur on Full HD and UHD float RGBA frames at radius 10, 30 and 60, with
// images and with buffers, against cv::GaussianBlur on CV_32FC4 (same sigma). cv::stackBlur is not in OpenCV 4.6 (it arrived in
// 4.7), so the Gaussian is the only OpenCV reference here. The memory floor is BM_memcpy_copy.
#include "bench/gpu/GpuBench.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/filters/GaussianBlur.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace korvell::bench {
namespace {

/// Largest deviation of red and green from the ramp (0.001 x, 0.002 y) at least `margin` pixels
/// inside: every normalised symmetric blur keeps a plane. Half-float intermediates and the
/// -0.1 pixel sampling offset leave errors of a few thousandths on values up to 4.3.
float ramp_error(const float* pixels, std::size_t width, std::size_t height, std::size_t margin) {
    float worst = 0.0f;
    for (std::size_t y = margin; y + margin < height; y += 37)
        for (std::size_t x = margin; x + margin < width; x += 41) {
            const float* p = pixels + (y * width + x) * 4;
            worst = std::max({worst, std::fabs(p[0] - 0.001f * static_cast<float>(x)),
                              std::fabs(p[1] - 0.002f * static_cast<float>(y))});
        }
    return worst;
}

constexpr float ramp_tolerance = 2e-2f;

template <typename MakeKernel>
void run_kernel(benchmark::State& state, MakeKernel make_kernel) {
    const float radius = static_cast<float>(state.range(0));
    const StorageArgument storage(state, 1);
    const auto frame_width = static_cast<std::size_t>(state.range(2));
    const auto frame_height = static_cast<std::size_t>(state.range(3));
    void* queue = bench_queue();
    const auto frame = ramp_frame(frame_width, frame_height);
    TextureDesc desc;
    desc.width = frame_width;
    desc.height = frame_height;
    const auto source = TextureHolder::Make(queue, desc, frame.data());
    const auto destination = TextureHolder::Make(queue, desc);
    auto kernel = make_kernel(queue, source, destination, radius);
    kernel.process();
    std::vector<float> out;
    if (destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    const float error = ramp_error(out.data(), frame_width, frame_height, static_cast<std::size_t>(3 * radius) + 8);
    if (error > ramp_tolerance) {
        state.SkipWithError("blur does not keep the ramp");
        return;
    }
    // Each kernel run waits for the device, so the time includes the work, not just its enqueueing.
    for (auto _ : state) kernel.process();
    state.counters["max_ramp_error"] = error;
}

void BM_fast_blur(benchmark::State& state) {
    run_kernel(state, [](void* queue, const auto& source, const auto& destination, float radius) {
        return FastBlur(queue, source, destination, radius, true, "");
    });
}

void BM_gaussian_blur(benchmark::State& state) {
    run_kernel(state, [](void* queue, const auto& source, const auto& destination, float radius) {
        return GaussianBlur(queue, source, destination, std::array<float, 4>{radius, radius, radius, radius}, {}, 0,
                            0.001f, true, "");
    });
}

/// The fast blur's sigma (2a / 3 with a = radius / sqrt 2) with OpenCV's own kernel size for it.
void BM_cv_gaussian_blur(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const auto frame_width = static_cast<std::size_t>(state.range(1));
    const auto frame_height = static_cast<std::size_t>(state.range(2));
    const double sigma = 2.0 * (radius / std::sqrt(2.0)) / 3.0;
    auto frame = ramp_frame(frame_width, frame_height);
    const cv::Mat source(static_cast<int>(frame_height), static_cast<int>(frame_width), CV_32FC4, frame.data());
    cv::Mat destination;
    cv::GaussianBlur(source, destination, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    const float error = ramp_error(destination.ptr<float>(), frame_width, frame_height,
                                   static_cast<std::size_t>(3 * radius) + 8);
    if (error > ramp_tolerance) {
        state.SkipWithError("cv::GaussianBlur does not keep the ramp");
        return;
    }
    for (auto _ : state) {
        cv::GaussianBlur(source, destination, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(destination.data);
    }
    state.counters["max_ramp_error"] = error;
}

void blur_cases(benchmark::internal::Benchmark* benchmark) { storages_and_frames(benchmark, "radius", {10, 30, 60}); }
BENCHMARK(BM_fast_blur)->Apply(blur_cases);
BENCHMARK(BM_gaussian_blur)->Apply(blur_cases);
BENCHMARK(BM_cv_gaussian_blur)->Apply([](benchmark::internal::Benchmark* b) { frames(b, "radius", {10, 30, 60}); });

} // namespace
} // namespace korvell::bench
