// A chain of N pass kernels over a UHD float frame against the same N pass kernels run by hand
// between two textures kept across runs, with memcpy of the frame's bytes and OpenCV's CPU copy
// (N times each) as floors. Each kernel waits for the device, so a run is timed until the queue
// has finished. The chain makes its ping and pong textures in every run; the difference to the
// hand-run kernels is that cost.
#include "bench/gpu/GpuBench.h"
#include "framework/processor/Filter.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <memory>
#include <vector>

namespace korvell::bench {
namespace {

// Every benchmark here uses one ramp frame and one counter scheme, so their bytes per second
// compare directly: a run counts `kernels` copies of the frame, each reading and writing it once.
// The two GPU benchmarks run once untimed first and read the destination back, skipping themselves
// if it no longer equals the frame, since N pass kernels should leave it unchanged. The hand-run
// version wires each kernel to its textures once. The Filter version adds kernels without textures
// and leaves routing to the chain.
constexpr std::size_t frame_width = 3840, frame_height = 2160;
// Four float channels per pixel: 3840 * 2160 * 16 = 132,710,400 bytes.
constexpr std::size_t frame_bytes = frame_width * frame_height * 4 * sizeof(float);

const std::vector<float>& frame() {
    // Built on the first call and kept, so the ramp's cost stays outside every timed loop.
    static const std::vector<float> pixels = ramp_frame(frame_width, frame_height);
    return pixels;
}

TextureDesc frame_desc() {
    TextureDesc desc;
    desc.width = frame_width;
    desc.height = frame_height;
    return desc;
}

void set_counters(benchmark::State& state, std::int64_t kernels) {
    // The factor 2 counts each kernel's read and write of a full frame: 8 kernels over 100
    // iterations count 100 * 8 * 2 * frame_bytes.
    state.SetBytesProcessed(state.iterations() * kernels * 2 * static_cast<std::int64_t>(frame_bytes));
    state.counters["kernels"] = static_cast<double>(kernels);
}

bool holds_the_frame(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    // A true result from get_contents_vector is treated as a failed read, so a failed read also
    // counts as not holding the frame.
    return !texture->get_contents_vector(pixels) && pixels == frame();
}

void BM_memcpy_frames(benchmark::State& state) {
    const auto kernels = state.range(0);
    std::vector<float> a = frame(), b(a.size());
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kernels; ++i) {
            std::memcpy(b.data(), a.data(), frame_bytes);
            // Swapping makes the next copy read the latest output, so the copies chain as the
            // kernels do, with no reallocation.
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, kernels);
}

void BM_opencv_copies(benchmark::State& state) {
    const auto kernels = state.range(0);
    cv::Mat a(static_cast<int>(frame_height), static_cast<int>(frame_width), CV_32FC4,
              const_cast<float*>(frame().data()));
    // The Mat above only wraps frame()'s data; cloning gives it its own buffer, so the swaps never
    // let copyTo write into the shared frame.
    a = a.clone();
    cv::Mat b(a.size(), a.type());
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kernels; ++i) {
            a.copyTo(b);
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a.data);
    }
    set_counters(state, kernels);
}

void BM_pass_kernels_by_hand(benchmark::State& state) {
    const auto kernels = state.range(0);
    void* queue = bench_queue();
    const auto source = TextureHolder::Make(queue, frame_desc(), frame().data());
    const auto destination = TextureHolder::Make(queue, frame_desc());
    const std::shared_ptr<TextureHolder> between[2] = {TextureHolder::Make(queue, frame_desc()),
                                                       TextureHolder::Make(queue, frame_desc())};
    std::vector<std::unique_ptr<PassKernel>> passes;
    for (std::int64_t i = 0; i < kernels; ++i) {
        // With 4 kernels: source to between[0], between[0] to between[1], between[1] to
        // between[0], then between[0] to destination. With 1 kernel, source goes straight to
        // destination.
        const auto& in = i == 0 ? source : between[(i - 1) % 2];
        const auto& out = i == kernels - 1 ? destination : between[i % 2];
        passes.push_back(std::make_unique<PassKernel>(queue, in, out, true, ""));
    }
    // The untimed run compiles the kernels and fills the destination for the check below.
    for (const auto& pass : passes) pass->process();
    if (!holds_the_frame(destination)) {
        state.SkipWithError("the hand-run kernels changed the frame");
        return;
    }
    for (auto _ : state)
        for (const auto& pass : passes) pass->process();
    set_counters(state, kernels);
}

void BM_filter_of_pass_kernels(benchmark::State& state) {
    const auto kernels = state.range(0);
    void* queue = bench_queue();
    const auto source = TextureHolder::Make(queue, frame_desc(), frame().data());
    const auto destination = TextureHolder::Make(queue, frame_desc());
    auto filter = std::make_shared<Filter>(queue, source, destination, true, "");
    for (std::int64_t i = 0; i < kernels; ++i)
        filter->add(std::make_shared<PassKernel>(queue, nullptr, nullptr, true, ""));
    filter->process_default();
    if (!holds_the_frame(destination)) {
        state.SkipWithError("the chain changed the frame");
        return;
    }
    for (auto _ : state) filter->process_default();
    set_counters(state, kernels);
}

// Appended to each registration below: chains of 1, 4 and 8, timed in real time because each run
// waits for the device.
#define CHAIN_LENGTHS ->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_memcpy_frames) CHAIN_LENGTHS;
BENCHMARK(BM_opencv_copies) CHAIN_LENGTHS;
BENCHMARK(BM_pass_kernels_by_hand) CHAIN_LENGTHS;
BENCHMARK(BM_filter_of_pass_kernels) CHAIN_LENGTHS;

} // namespace
} // namespace korvell::bench
