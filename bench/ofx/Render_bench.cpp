// The render action of the test plug-in (a copy of the source) through the support layer, on a
// UHD float RGBA frame, beside the bandwidth floor (memcpy of the same bytes) and OpenCV's copy.
// The render figures are the time spent inside the render action as the host measures it: the
// dispatcher, the argument and image properties, and the copy (until the OpenCL queue finished).
#include "ofx/api/OfxImageEffect.h"
#include "tests/ofx/TestPluginHost.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <vector>

namespace {

using korvell::ofx::host::Frame;
using korvell::ofx::host::RenderRequest;

constexpr int width = 3840, height = 2160;
constexpr std::size_t frame_bytes = std::size_t{width} * height * 16;

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> from(frame_bytes, 1), to(frame_bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frame_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_OpenCVCopy(benchmark::State& state) {
    cv::Mat from(height, width, CV_32FC4, cv::Scalar(0.5, 0.25, 0.125, 1));
    cv::Mat to(height, width, CV_32FC4, cv::Scalar(0, 0, 0, 0)); // touched, like memcpy's target
    for (auto _ : state) {
        from.copyTo(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

/// Renders through the test plug-in; checks once that the output is the source, then times.
void render_benchmark(benchmark::State& state, RenderRequest request, const char* count) {
    korvell::test::TestPluginHost t;
    if (!t.describe()) {
        state.SkipWithError("the test plug-in did not load");
        return;
    }
    if (request.memory == RenderRequest::Memory::opencl && !t.host().opencl()) {
        state.SkipWithError("no OpenCL device");
        return;
    }
    auto instance = t.plugin().create_instance(kOfxImageEffectContextFilter);
    const Frame source = korvell::test::ramp_frame(width, height);
    instance->set_source(source);
    instance->set_param("count", count);
    const auto check = instance->render(request);
    if (check.status != kOfxStatOK ||
        std::memcmp(check.output.pixels.data(), source.pixels.data(), frame_bytes) != 0) {
        state.SkipWithError("the rendered frame differs from the source");
        return;
    }
    for (auto _ : state) {
        const auto result = instance->render(request);
        state.SetIterationTime(result.plugin_seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_RenderHostMemory(benchmark::State& state) { render_benchmark(state, {}, "0"); }

void BM_RenderHostMemoryHostThreads(benchmark::State& state) { render_benchmark(state, {}, "3"); }

void BM_RenderOpenCLBuffer(benchmark::State& state) {
    RenderRequest request;
    request.memory = RenderRequest::Memory::opencl;
    render_benchmark(state, request, "0");
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCVCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHostMemory)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHostMemoryHostThreads)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOpenCLBuffer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
