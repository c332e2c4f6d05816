// Gate weave and frame transform at HD and UHD, directly and through their extra full-frame copy
// (in place), against the bandwidth floor (memcpy, the pass kernel) and cv::warpAffine on
// CV_32FC4 with the same matrix, bilinear.
#include "bench/gpu/GpuBench.h"
#include "core/State.h"
#include "framework/gate/GateWeaveKernel.h"
#include "framework/gate/TransformKernel.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <functional>

namespace korvell::bench {
namespace {

// A typical frame of weave: a slight zoom, a shift of a few pixels and a fraction of a degree.
constexpr float weave_scale = 0.995f, weave_x = 0.002f, weave_y = -0.0015f, weave_angle = 0.003f;
const TransformKernel::Options transform_options{0.01f, -0.005f, 0.05f, 0.9f, 0.9f};

struct Point {
    double x, y;
};

/// Where each kernel samples for destination pixel (x, y), in the source's pixel coordinates
/// with pixel centres at whole numbers (OpenCV's convention): the normalised position p reads
/// at p x size - 0.5. Both maps are affine.
Point weave_position(double x, double y, double width, double height) {
    const double aspect = width / height;
    double u = x / width - 0.5, v = (y / height - 0.5) / aspect;
    u *= weave_scale;
    v *= weave_scale;
    const double c = std::cos(weave_angle), s = std::sin(weave_angle);
    const double px = c * u + s * v + weave_x + 0.5, py = (-s * u + c * v) * aspect + weave_y + 0.5;
    return {px * width - 0.5, py * height - 0.5};
}

Point transform_position(double x, double y, double width, double height) {
    const auto& o = transform_options;
    const double aspect = (width * o.scale_x) / (height * o.scale_y);
    const double u = x / (width - 1) + o.x - 0.5, v = (y / (height - 1) + o.y - 0.5) / aspect;
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    const double px = (c * u + s * v) / o.scale_x + 0.5, py = (-s * u + c * v) / o.scale_y * aspect + 0.5;
    return {px * width - 0.5, py * height - 0.5};
}

using PositionMap = std::function<Point(double, double, double, double)>;

/// The 2 x 3 destination-to-source matrix of an affine map, from three points.
cv::Mat affine_of(const PositionMap& map, int width, int height) {
    const double w = width, h = height;
    const Point o = map(0, 0, w, h), ex = map(1, 0, w, h), ey = map(0, 1, w, h);
    return (cv::Mat_<double>(2, 3) << ex.x - o.x, ey.x - o.x, o.x, ex.y - o.y, ey.y - o.y, o.y);
}

void warp_affine(const cv::Mat& source, cv::Mat& destination, const cv::Mat& matrix) {
    cv::warpAffine(source, destination, matrix, source.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 1));
}

/// Largest difference between a kernel's output and cv::warpAffine's over pixels that sample at
/// least two pixels inside the frame (the two differ in how they treat the border).
float difference_to_opencv(const std::vector<float>& pixels, const std::vector<float>& frame, const PositionMap& map,
                           int width, int height) {
    const cv::Mat source(height, width, CV_32FC4, const_cast<float*>(frame.data()));
    cv::Mat reference;
    warp_affine(source, reference, affine_of(map, width, height));
    float worst = 0.0f;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) {
            const Point p = map(x, y, width, height);
            if (p.x < 2 || p.y < 2 || p.x > width - 3 || p.y > height - 3) continue;
            const float* a = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            const float* b = reference.ptr<float>(y) + static_cast<std::size_t>(x) * 4;
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(a[k] - b[k]));
        }
    return worst;
}

struct Frames {
    std::vector<float> frame;
    std::shared_ptr<TextureHolder> source, destination;

    Frames(int width, int height) : frame(ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height))) {
        TextureDesc desc;
        desc.width = static_cast<std::uint64_t>(width);
        desc.height = static_cast<std::uint64_t>(height);
        source = TextureHolder::Make(bench_queue(), desc, frame.data());
        destination = TextureHolder::Make(bench_queue(), desc);
    }
};

/// Checks one run of the kernel against OpenCV, then times runs; `in_place` runs the kernel with
/// its source as destination (the extra copy), re-filling the frame outside the timing.
template <typename MakeKernel>
void run_kernel(benchmark::State& state, const PositionMap& map, MakeKernel make_kernel) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool in_place = state.range(2) != 0;
    Frames frames(width, height);
    auto kernel = make_kernel(frames.source, in_place ? frames.source : frames.destination);
    kernel.process();
    std::vector<float> out;
    if ((in_place ? frames.source : frames.destination)->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    const float difference = difference_to_opencv(out, frames.frame, map, width, height);
    if (difference > 1e-3f) {
        state.SkipWithError("the kernel and cv::warpAffine disagree");
        return;
    }
    for (auto _ : state) kernel.process();
    state.counters["max_difference_to_opencv"] = difference;
    state.SetBytesProcessed(state.iterations() * width * height * 16 * 2);
}

void BM_gate_weave(benchmark::State& state) {
    run_kernel(state, weave_position, [](const auto& source, const auto& destination) {
        State weave;
        weave.gate_weave.scale = weave_scale;
        weave.gate_weave.translate_x = weave_x;
        weave.gate_weave.translate_y = weave_y;
        weave.gate_weave.angle = weave_angle;
        return GateWeaveKernel(bench_queue(), weave, source, destination, true, "");
    });
}

void BM_transform(benchmark::State& state) {
    run_kernel(state, transform_position, [](const auto& source, const auto& destination) {
        return TransformKernel(bench_queue(), transform_options, source, destination, true, "");
    });
}

/// In both texture storages: the floor of every kernel of this program.
void BM_pass_kernel(benchmark::State& state) {
    const StorageArgument storage(state, 0);
    Frames frames(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    PassKernel pass(bench_queue(), frames.source, frames.destination, true, "");
    for (auto _ : state) pass.process();
    state.SetBytesProcessed(state.iterations() * state.range(1) * state.range(2) * 16 * 2);
}

void BM_memcpy(benchmark::State& state) {
    const auto frame = ramp_frame(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::vector<float> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 16 * 2);
}

void run_opencv(benchmark::State& state, const PositionMap& map) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto frame = ramp_frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const cv::Mat source(height, width, CV_32FC4, frame.data());
    const cv::Mat matrix = affine_of(map, width, height);
    cv::Mat destination;
    for (auto _ : state) {
        warp_affine(source, destination, matrix);
        benchmark::DoNotOptimize(destination.data);
    }
    state.SetBytesProcessed(state.iterations() * width * height * 16 * 2);
}

void BM_cv_warpAffine_weave(benchmark::State& state) { run_opencv(state, weave_position); }
void BM_cv_warpAffine_transform(benchmark::State& state) { run_opencv(state, transform_position); }

#define FRAME_SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()
#define KERNEL_CASES                                                                                          \
    ->ArgNames({"width", "height", "in_place"})->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Args({3840, 2160, 0}) \
        ->Args({3840, 2160, 1})->Unit(benchmark::kMillisecond)->UseRealTime()
// The CPU column of the floors is the process's (every thread's) CPU time: on a loaded machine it
// says what a frame costs where real time mostly says how long the device's threads waited.
BENCHMARK(BM_memcpy)->ArgNames({"width", "height"}) FRAME_SIZES->MeasureProcessCPUTime();
BENCHMARK(BM_pass_kernel)->Apply(storages_and_frames)->MeasureProcessCPUTime();
BENCHMARK(BM_gate_weave) KERNEL_CASES;
BENCHMARK(BM_cv_warpAffine_weave)->ArgNames({"width", "height"}) FRAME_SIZES;
BENCHMARK(BM_transform) KERNEL_CASES;
BENCHMARK(BM_cv_warpAffine_transform)->ArgNames({"width", "height"}) FRAME_SIZES;

} // namespace
} // namespace korvell::bench
