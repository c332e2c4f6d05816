// Renders through the plug-in (this build's bundle module) as the test host drives it, at Full HD
// and UHD: the pass-through (the State switched off: upload and download only) and the default
// look, in host memory and in OpenCL buffers, one instance and four at once, the first frame of a
// fresh module (cold) and later frames (warm). Beside them the floors of the same bytes: two
// memcpy passes (a pass-through moves the frame in and out once) and OpenCV's copy, and the three
// parts of a frame on their own: upload, the film chain and download.
//
// Render figures are the time inside the render action as the host measures it (manual time); a
// frame has finished when the action returns (host memory is read back blocking, OpenCL buffers
// are finished on the queue before the return).
#include "framework/processor/Film.h"
#include "gpu/runtime/KernelProgram.h"
#include "gpu/transfer/Rgba2Texture.h"
#include "gpu/transfer/RgbaFromTexture.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "framework/processor/FeatureState.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using korvell::ofx::host::Frame;
using korvell::ofx::host::RenderRequest;
using korvell::ofx::host::RenderResult;
using korvell::test::PluginHost;

constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";

std::size_t frame_bytes(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) * static_cast<std::size_t>(state.range(1)) * 16;
}

Frame bench_frame(const benchmark::State& state) {
    return korvell::test::position_frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

/// The floor of a pass-through: the frame's bytes copied twice.
void BM_memcpy_two_passes(benchmark::State& state) {
    const std::size_t bytes = frame_bytes(state);
    std::vector<unsigned char> from(bytes, 1), middle(bytes, 0), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(middle.data(), from.data(), bytes);
        std::memcpy(to.data(), middle.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * bytes));
}

/// The CPU equivalent of a pass-through: OpenCV's copy of the frame.
void BM_opencv_copy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    cv::Mat from(h, w, CV_32FC4, cv::Scalar(0.5, 0.25, 0.125, 1));
    cv::Mat to(h, w, CV_32FC4, cv::Scalar(0, 0, 0, 0));
    for (auto _ : state) {
        from.copyTo(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes(state)));
}

enum class Look { pass_through, default_look };

struct Setup {
    Look look;
    RenderRequest::Memory memory;
    int instances;
};

/// The check before timing: a pass-through gives the source back exactly, the default look a
/// finite value in every pixel.
bool output_ok(const RenderResult& result, const Frame& source, Look look) {
    if (result.status != kOfxStatOK) return false;
    if (look == Look::pass_through)
        return std::memcmp(result.output.pixels.data(), source.pixels.data(), source.pixels.size() * 4) == 0;
    for (float v : result.output.pixels)
        if (!std::isfinite(v)) return false;
    return true;
}

/// Warm frames: every instance renders once before timing; then each iteration renders one frame
/// on every instance at once and takes the longest render action.
void render_warm(benchmark::State& state, Setup setup) {
    PluginHost t(KORVELL_PLUGIN_MODULE, module_name);
    if (!t.describe()) return state.SkipWithError("the plug-in did not load");
    if (setup.memory == RenderRequest::Memory::opencl && !t.host().opencl())
        return state.SkipWithError("no OpenCL device");
    const Frame source = bench_frame(state);
    std::vector<std::unique_ptr<korvell::ofx::host::Instance>> instances;
    for (int i = 0; i < setup.instances; ++i) {
        instances.push_back(t.plugin().create_instance(kOfxImageEffectContextFilter));
        instances.back()->set_source(source);
        if (setup.look == Look::pass_through) PluginHost::interaction(*instances.back()).set_enabled_for_testing(false);
    }
    RenderRequest request;
    request.memory = setup.memory;
    for (auto& instance : instances)
        if (!output_ok(instance->render(request), source, setup.look))
            return state.SkipWithError("the rendered frame is wrong");
    std::vector<double> seconds(instances.size());
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < instances.size(); ++i)
            threads.emplace_back([&, i] { seconds[i] = instances[i]->render(request).plugin_seconds; });
        for (auto& thread : threads) thread.join();
        state.SetIterationTime(*std::max_element(seconds.begin(), seconds.end()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes(state) * instances.size()));
    state.counters["frames_per_iteration"] = static_cast<double>(instances.size());
}

/// Cold frames: each iteration loads a fresh copy of the module (no kept textures, kernels loaded
/// from the program cache on disk) and times its first render action.
void render_cold(benchmark::State& state, Setup setup) {
    const Frame source = bench_frame(state);
    for (auto _ : state) {
        PluginHost t(KORVELL_PLUGIN_MODULE, module_name);
        if (!t.describe()) return state.SkipWithError("the plug-in did not load");
        if (setup.memory == RenderRequest::Memory::opencl && !t.host().opencl())
            return state.SkipWithError("no OpenCL device");
        auto instance = t.plugin().create_instance(kOfxImageEffectContextFilter);
        instance->set_source(source);
        if (setup.look == Look::pass_through) PluginHost::interaction(*instance).set_enabled_for_testing(false);
        RenderRequest request;
        request.memory = setup.memory;
        const RenderResult result = instance->render(request);
        if (!output_ok(result, source, setup.look)) return state.SkipWithError("the rendered frame is wrong");
        state.SetIterationTime(result.plugin_seconds);
    }
}

void register_renders() {
    struct named {
        const char* name;
        Look look;
    };
    for (const named look : {named{"pass_through", Look::pass_through}, named{"default_look", Look::default_look}})
        for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
            const std::string where = memory == RenderRequest::Memory::host ? "host_memory" : "opencl";
            for (const int count : {1, 4}) {
                const std::string name = std::string("BM_render_warm/") + look.name + "/" + where + "/instances:" +
                                         std::to_string(count);
                benchmark::RegisterBenchmark(name.c_str(), render_warm, Setup{look.look, memory, count})
                    ->Apply(sizes)
                    ->UseManualTime()
                    ->Iterations(8);
            }
            const std::string cold = std::string("BM_render_cold/") + look.name + "/" + where;
            benchmark::RegisterBenchmark(cold.c_str(), render_cold, Setup{look.look, memory, 1})
                ->Apply(sizes)
                ->UseManualTime()
                ->Iterations(2);
        }
}

const bool renders_registered = (register_renders(), true);

// The parts of one frame on the plug-in's own road, on a queue of the device cache.
void* part_queue() {
    static void* queue = [] {
        korvell::set_kernel_cache_dir(std::string(KORVELL_PLUGIN_TEST_CACHE) + "/programs");
        auto& cache = korvell::gpu_device_cache_instance();
        const auto devices = cache.get_device_list(2);
        return devices.empty() ? nullptr : cache.get_command_queue(korvell::get_device_id(devices.front()));
    }();
    return queue;
}

/// The frame in a float32 texture, as the plug-in uploads it.
std::unique_ptr<korvell::Rgba2Texture> upload(const Frame& frame) {
    return std::make_unique<korvell::Rgba2Texture>(part_queue(), frame.pixels.data(),
                                                   static_cast<std::size_t>(frame.width),
                                                   static_cast<std::size_t>(frame.height), false, false,
                                                   "kernel_buffer_to_texture", false, "");
}

void BM_part_upload(benchmark::State& state) {
    const Frame source = bench_frame(state);
    for (auto _ : state) {
        const auto in = upload(source);
        benchmark::DoNotOptimize(in->get_texture());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes(state)));
}

void BM_part_download(benchmark::State& state) {
    const Frame source = bench_frame(state);
    const auto in = upload(source);
    std::vector<float> out(source.pixels.size());
    for (auto _ : state)
        korvell::RgbaFromTexture(part_queue(), out.data(), in->get_texture(), false, false, "kernel_texture_to_buffer",
                                 false, "");
    if (out != source.pixels) state.SkipWithError("the download differs from the upload");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes(state)));
}

/// The film chain until the queue has finished (read back of one pixel row, blocking), for the
/// State the plug-in renders with while its panels are empty (look 0: this build's tools present,
/// records at their defaults) and for this build's look with every panel at its defaults (look
/// 1: print, colour head, film breath, gate weave, film damage and overscan on).
void BM_part_film_chain(benchmark::State& state) {
    const Frame source = bench_frame(state);
    const auto in = upload(source);
    const auto destination = korvell::TextureHolder::Make(part_queue(), in->get_texture()->get_desc());
    korvell::State look;
    if (state.range(2) == 0) korvell::processor::write_tool_present_flags(look, 0x30d000);
    else look = korvell::processor::build_state();
    std::vector<float> row(static_cast<std::size_t>(source.width) * 4);
    korvell::FrameRows first_row;
    first_row.data = row.data();
    for (auto _ : state) {
        korvell::processor::Film film(part_queue(), look, nullptr, nullptr, nullptr, false, "");
        film.set_source(in->get_texture());
        film.set_destination(destination);
        film.process_default();
        korvell::RgbaFromTexture(part_queue(), first_row, destination, {0, 0, static_cast<std::size_t>(source.width), 1},
                                 false, "kernel_texture_to_buffer", false, "");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes(state)));
}

BENCHMARK(BM_memcpy_two_passes)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_opencv_copy)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_part_upload)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_part_film_chain)
    ->ArgNames({"width", "height", "look"})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_part_download)->Apply(sizes)->UseRealTime();

} // namespace
