// The film processor per frame at Full HD and UHD float RGBA, as the render path runs it (a new
// film processor per frame), for this build's default chain, every effect off, and a heavy chain
// with grain, halation and bloom; against the floor of as many full-frame memcpy passes as the
// chain makes. Apart from the run: construction and update alone, the run alone, and a cold
// first frame (no idle textures, no baked LUTs). Counters: requests, fresh allocations and bytes
// per frame from the texture pool (tex_) and the blurs' scratch-buffer pool (buf_), and each
// pool's peak of bytes held. Film processors on 1 to 4 threads at once, each on a queue of its
// own, for throughput.
//
// The kernels run with the wait flag set, so every frame is timed until the queue has finished.
#include "bench/framework/processor/FilmChains.h"
#include "bench/gpu/GpuBench.h"
#include "framework/look/print_lut_cache.h"
#include "framework/processor/Base.h"
#include "framework/processor/Film.h"
#include "framework/processor/Post.h"
#include "gpu/textures/BufferPool.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvell::bench {
namespace {

TextureDesc frame_desc(std::int64_t width) {
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(width);
    desc.height = static_cast<std::uint64_t>(width) * 9 / 16;
    return desc;
}

std::uint64_t frame_bytes(const TextureDesc& desc) { return desc.width * desc.height * 16; }

const std::vector<float>& frame(const TextureDesc& desc) {
    static std::mutex mutex;
    static std::vector<float> full_hd, uhd;
    const std::lock_guard lock(mutex);
    auto& pixels = desc.width == 1920 ? full_hd : uhd;
    if (pixels.empty()) pixels = ramp_frame(desc.width, desc.height);
    return pixels;
}

std::shared_ptr<processor::Film> make_film(const void* queue, const State& state) {
    return std::make_shared<processor::Film>(queue, state, nullptr, nullptr, nullptr, true, "");
}

/// Full-frame passes of a run: every enabled step of each chain, or its one copy when none is.
std::int64_t passes(const processor::Film& film) {
    const auto enabled = [](const Filter& chain) {
        std::int64_t n = 0;
        for (std::size_t i = 0; i < chain.size(); ++i) n += chain.is_enabled(static_cast<int>(i)) ? 1 : 0;
        return std::max<std::int64_t>(n, 1);
    };
    return enabled(*film.base()) + enabled(*film.post());
}

void render(const void* queue, const State& state, const std::shared_ptr<TextureHolder>& source,
            const std::shared_ptr<TextureHolder>& destination) {
    const auto film = make_film(queue, state);
    film->set_source(source);
    film->set_destination(destination);
    film->process_default();
}

/// The texture and scratch-buffer pools' counters at one moment.
struct pool_stats {
    ResourcePoolStats textures = texture_pool_instance().stats();
    ResourcePoolStats buffers = buffer_pool_instance().stats();
};

/// Pool counters per frame since `before`: textures, and the blurs' scratch planes (buf_).
void set_pool_counters(benchmark::State& bench, const pool_stats& before) {
    const pool_stats after;
    const double frames = static_cast<double>(bench.iterations());
    const auto set = [&](const char* prefix, const ResourcePoolStats& a, const ResourcePoolStats& b) {
        const std::string p = prefix;
        bench.counters[p + "makes/frame"] = static_cast<double>(a.requests - b.requests) / frames;
        bench.counters[p + "allocs/frame"] = static_cast<double>(a.allocations - b.allocations) / frames;
        bench.counters[p + "MB_made/frame"] = static_cast<double>(a.bytes_requested - b.bytes_requested) / frames / 1e6;
        bench.counters[p + "MB_allocated/frame"] =
            static_cast<double>(a.bytes_allocated - b.bytes_allocated) / frames / 1e6;
        bench.counters[p + "peak_MB_held"] = static_cast<double>(a.peak_held_bytes) / 1e6;
    };
    set("tex_", after.textures, before.textures);
    set("buf_", after.buffers, before.buffers);
}

/// The frame and destination textures of a benchmark's chain and size, after one checked frame
/// (the kernels compiled, the pool and LUT cache warm).
struct warm_frame {
    State state;
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
};

bool finite(const std::shared_ptr<TextureHolder>& texture);

std::optional<warm_frame> warm_up(benchmark::State& bench, void* queue) {
    warm_frame f;
    f.state = chain_state(static_cast<int>(bench.range(0)));
    const TextureDesc desc = frame_desc(bench.range(1));
    f.source = TextureHolder::Make(queue, desc, frame(desc).data());
    f.destination = TextureHolder::Make(queue, desc);
    render(queue, f.state, f.source, f.destination);
    if (!finite(f.destination)) {
        bench.SkipWithError("the chain wrote a value that is not finite");
        return std::nullopt;
    }
    texture_pool_instance().reset_peak();
    buffer_pool_instance().reset_peak();
    return f;
}

bool finite(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    if (texture->get_contents_vector(pixels)) return false;
    for (const float v : pixels)
        if (!std::isfinite(v)) return false;
    return true;
}

void BM_memcpy_floor(benchmark::State& bench) {
    const TextureDesc desc = frame_desc(bench.range(1));
    const auto film = make_film(bench_queue(), chain_state(static_cast<int>(bench.range(0))));
    const std::int64_t n = passes(*film);
    std::vector<float> a = frame(desc), b(a.size());
    for (auto _ : bench) {
        for (std::int64_t i = 0; i < n; ++i) {
            std::memcpy(b.data(), a.data(), frame_bytes(desc));
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    bench.counters["passes"] = static_cast<double>(n);
}

/// One frame as the render path makes it: a new film processor, run, dropped.
void BM_film_frame(benchmark::State& bench) {
    void* queue = bench_queue();
    const auto f = warm_up(bench, queue);
    if (!f) return;
    const pool_stats before;
    for (auto _ : bench) render(queue, f->state, f->source, f->destination);
    set_pool_counters(bench, before);
    bench.counters["passes"] = static_cast<double>(passes(*make_film(queue, f->state)));
    bench.SetBytesProcessed(bench.iterations() *
                            static_cast<std::int64_t>(2 * frame_bytes(frame_desc(bench.range(1)))));
}

/// The first frame of a process: no idle texture to take, the print LUT still to bake.
void BM_film_cold_frame(benchmark::State& bench) {
    void* queue = bench_queue();
    const auto f = warm_up(bench, queue);
    if (!f) return;
    const pool_stats before;
    for (auto _ : bench) {
        bench.PauseTiming();
        texture_pool_instance().clear();
        buffer_pool_instance().clear();
        print_lut_cache_instance().clear();
        bench.ResumeTiming();
        render(queue, f->state, f->source, f->destination);
    }
    set_pool_counters(bench, before);
}

/// Construction and the update it runs, without running the frame.
void BM_film_construct_and_update(benchmark::State& bench) {
    void* queue = bench_queue();
    const State state = chain_state(static_cast<int>(bench.range(0)));
    make_film(queue, state);
    for (auto _ : bench) benchmark::DoNotOptimize(make_film(queue, state));
}

/// The run alone, on a film processor built once.
void BM_film_run_only(benchmark::State& bench) {
    void* queue = bench_queue();
    const State state = chain_state(static_cast<int>(bench.range(0)));
    const TextureDesc desc = frame_desc(bench.range(1));
    const auto film = make_film(queue, state);
    film->set_source(TextureHolder::Make(queue, desc, frame(desc).data()));
    film->set_destination(TextureHolder::Make(queue, desc));
    film->process_default();
    for (auto _ : bench) film->process_default();
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(2 * frame_bytes(desc)));
}

/// Film processors of this build's default chain on several threads at once, each thread on a
/// queue of its own; items are frames.
void BM_film_threads(benchmark::State& bench) {
    auto& cache = gpu_device_cache_instance();
    void* queue = cache.get_command_queue(get_device_id(cache.get_default_device_list().front()));
    if (!queue) {
        bench.SkipWithError("no free command queue");
        return;
    }
    const State state = chain_state(default_chain);
    const TextureDesc desc = frame_desc(bench.range(0));
    {
        const auto source = TextureHolder::Make(queue, desc, frame(desc).data());
        const auto destination = TextureHolder::Make(queue, desc);
        render(queue, state, source, destination);
        for (auto _ : bench) render(queue, state, source, destination);
    }
    bench.SetItemsProcessed(bench.iterations());
    texture_pool_instance().clear_queue(queue);
    cache.release_command_queue(queue);
}

void chains_and_sizes(benchmark::internal::Benchmark* b) {
    for (const int which : {default_chain, all_off, heavy})
        for (const int width : {1920, 3840}) b->Args({which, width});
    b->ArgNames({"chain", "width"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_memcpy_floor)->Apply(chains_and_sizes);
BENCHMARK(BM_film_frame)->Apply(chains_and_sizes);
BENCHMARK(BM_film_run_only)->Apply(chains_and_sizes);
BENCHMARK(BM_film_cold_frame)
    ->Args({default_chain, 1920})
    ->Args({default_chain, 3840})
    ->ArgNames({"chain", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_film_construct_and_update)->Arg(default_chain)->Arg(all_off)->Arg(heavy)->ArgName("chain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_film_threads)->Arg(1920)->Arg(3840)->ArgName("width")->ThreadRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace korvell::bench
