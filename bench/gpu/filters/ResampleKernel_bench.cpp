// Bilinear and bicubic resampling to half size (a proxy render), and bilinear to three fifths,
// with images and with buffers, against cv::resize on CV_32FC4. For an exact half cv::resize
// turns bilinear into its 2 x 2 area average, a special path; three fifths is a true bilinear
// resize in both.
#include "bench/gpu/GpuBench.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace korvell::bench {
namespace {

/// The ramp's value at a pixel position: interpolations that reproduce planes (bilinear, the
/// cubic B-spline, OpenCV's Keys cubic) give exactly this away from the borders.
float ramp_red(float x) { return 0.001f * x; }
float ramp_green(float y) { return 0.002f * y; }

/// A benchmark case: the resampling mode (0 bilinear, 1 bicubic), OpenCV's interpolation and the
/// destination's size as a fraction of the source's.
struct resample_case {
    int mode, interpolation;
    std::size_t numerator, denominator;
};
constexpr resample_case resample_cases[] = {
    {0, cv::INTER_LINEAR, 1, 2}, {1, cv::INTER_CUBIC, 1, 2}, {0, cv::INTER_LINEAR, 3, 5}};

/// Largest error of the red and green channels inside a 4-pixel margin against the ramp at the
/// positions each implementation samples.
template <typename Position>
float ramp_error(const float* pixels, int width, int height, Position position) {
    float worst = 0.0f;
    for (int y = 4; y < height - 4; y += 7)
        for (int x = 4; x < width - 4; x += 7) {
            const auto [sx, sy] = position(x, y);
            const float* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            worst = std::max({worst, std::fabs(p[0] - ramp_red(sx)), std::fabs(p[1] - ramp_green(sy))});
        }
    return worst;
}

void BM_resample_kernel(benchmark::State& state) {
    const resample_case& c = resample_cases[state.range(0)];
    const int mode = c.mode;
    const StorageArgument storage(state, 1);
    const auto width = static_cast<std::size_t>(state.range(2)), height = static_cast<std::size_t>(state.range(3));
    const std::size_t dw = width * c.numerator / c.denominator, dh = height * c.numerator / c.denominator;
    void* queue = bench_queue();
    const auto frame = ramp_frame(width, height);
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    const auto source = TextureHolder::Make(queue, desc, frame.data());
    desc.width = dw;
    desc.height = dh;
    const auto destination = TextureHolder::Make(queue, desc);
    ResampleKernel resample(queue, source, destination, mode, true, "");
    resample.process();
    std::vector<float> out;
    if (destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    // Corner-aligned positions, read 0.1 pixel up and left.
    const float error = ramp_error(out.data(), static_cast<int>(dw), static_cast<int>(dh), [&](int x, int y) {
        return std::pair{static_cast<float>(x) / static_cast<float>(dw - 1) * static_cast<float>(width - 1) - 0.1f,
                         static_cast<float>(y) / static_cast<float>(dh - 1) * static_cast<float>(height - 1) - 0.1f};
    });
    if (error > 1e-3f) {
        state.SkipWithError("resample result does not follow the ramp");
        return;
    }
    for (auto _ : state) resample.process();
    state.counters["max_ramp_error"] = error;
}

void BM_cv_resize(benchmark::State& state) {
    const resample_case& c = resample_cases[state.range(0)];
    const int interpolation = c.interpolation;
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const int dw = static_cast<int>(static_cast<std::size_t>(width) * c.numerator / c.denominator);
    const int dh = static_cast<int>(static_cast<std::size_t>(height) * c.numerator / c.denominator);
    auto frame = ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const cv::Mat source(height, width, CV_32FC4, frame.data());
    cv::Mat destination;
    cv::resize(source, destination, cv::Size(dw, dh), 0, 0, interpolation);
    // Half-pixel-centred positions.
    const float error = ramp_error(destination.ptr<float>(), dw, dh, [&](int x, int y) {
        const float sx = static_cast<float>(width) / static_cast<float>(dw);
        const float sy = static_cast<float>(height) / static_cast<float>(dh);
        return std::pair{(static_cast<float>(x) + 0.5f) * sx - 0.5f, (static_cast<float>(y) + 0.5f) * sy - 0.5f};
    });
    if (error > 1e-3f) {
        state.SkipWithError("cv::resize result does not follow the ramp");
        return;
    }
    for (auto _ : state) {
        cv::resize(source, destination, cv::Size(dw, dh), 0, 0, interpolation);
        benchmark::DoNotOptimize(destination.data);
    }
    state.counters["max_ramp_error"] = error;
}

// Arguments: case (an index into resample_cases), [storage,] source width, source height.
BENCHMARK(BM_resample_kernel)->Apply([](benchmark::internal::Benchmark* b) {
    storages_and_frames(b, "case", {0, 1, 2});
});
BENCHMARK(BM_cv_resize)->Apply([](benchmark::internal::Benchmark* b) { frames(b, "case", {0, 1, 2}); });

} // namespace
} // namespace korvell::bench
