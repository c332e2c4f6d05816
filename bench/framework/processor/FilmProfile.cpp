// A per-kernel breakdown of the film processor's frame: how the device time of each kernel
// function divides a frame of one chain, read from OpenCL profiling events, with the wall time
// per frame, the host's share (wall minus device) and the memory objects and texture-pool
// requests made per frame. Frames are rendered as the render path renders them (a new film
// processor per frame, the kernels waiting until finished), on a queue of their own with
// profiling on; one frame first, untimed, compiles the kernels and warms the pools.
//
//     korvell_film_profile [--chain 0|1|2] [--width W] [--frames N] [--still] [--storage image|buffer]
//
// Chains: 0 this build's default look, 1 every effect off, 2 the heavy chain (grain, halation,
// bloom, vignette). Width 3840 (the height is 9/16 of it). Without --still the frames follow the
// random curves of seed 1 from frame to frame (film breath moves the print exposure, so the
// print LUT cache sees a new key per frame, as in a render); with --still every frame has the
// second frame's State, as BM_film_frame renders it.
#include "bench/framework/processor/FilmChains.h"
#include "bench/gpu/GpuBench.h"
#include "framework/processor/Film.h"
#include "gpu/runtime/KernelProfiler.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TexturePool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace korvell::bench {
namespace {

struct options {
    int chain = default_chain;
    std::uint64_t width = 3840;
    int frames = 10;
    bool still = false;
    std::optional<TextureStorage> storage;
};

bool parse(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--chain" && has_value) o.chain = std::atoi(argv[++i]);
        else if (a == "--width" && has_value) o.width = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--frames" && has_value) o.frames = std::atoi(argv[++i]);
        else if (a == "--still") o.still = true;
        else if (a == "--storage" && has_value) {
            o.storage = parse_texture_storage(argv[++i]);
            if (!o.storage) return false;
        } else return false;
    }
    return o.chain >= 0 && o.chain <= 2 && o.width >= 16 && o.frames > 0;
}

const char* chain_name(int which) {
    return which == default_chain ? "this build's default look" : which == all_off ? "every effect off" : "heavy chain";
}

int run(const options& o) {
    if (o.storage) set_texture_storage_override(o.storage);
    const auto queue_owner = KernelProfiler::make_profiling_queue(bench_queue());
    void* queue = queue_owner.get();

    TextureDesc desc;
    desc.width = o.width;
    desc.height = o.width * 9 / 16;
    const auto pixels = ramp_frame(desc.width, desc.height);
    const auto source = TextureHolder::Make(queue, desc, pixels.data());
    const auto destination = TextureHolder::Make(queue, desc);

    const State settings = chain_settings(o.chain);
    seed_time_curve_engine(1);
    RandomTimeCurveSet curves;
    State first = settings;
    curves.apply_to_state(first);
    const State still = chain_frame(o.chain, settings, curves);
    const auto render = [&](const State& state) {
        processor::Film film(queue, state, nullptr, nullptr, nullptr, true, "");
        film.set_source(source);
        film.set_destination(destination);
        film.process_default();
    };

    KernelProfiler profiler(queue);
    render(still);
    profiler.collect();

    const auto pool_before = texture_pool_instance().stats();
    const auto memory_before = memory_objects_made();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < o.frames; ++i) render(o.still ? still : chain_frame(o.chain, settings, curves));
    const auto entries = profiler.collect();
    const double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto memory_after = memory_objects_made();
    const auto pool_after = texture_pool_instance().stats();

    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    const double frames = o.frames;
    double device_ms = 0.0;
    for (const auto& e : entries) device_ms += e.device_ms;
    auto sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.device_ms > b.device_ms; });

    std::printf("chain %d (%s), %llux%llu, %s storage, %d frames%s; load average %.2f %.2f %.2f\n", o.chain,
                chain_name(o.chain), static_cast<unsigned long long>(desc.width),
                static_cast<unsigned long long>(desc.height),
                texture_storage(queue) == TextureStorage::buffer ? "buffer" : "image", o.frames,
                o.still ? " of one State" : " of a sequence", loads[0], loads[1], loads[2]);
    std::printf("%-40s %10s %14s %8s\n", "kernel", "runs/frame", "device ms/frame", "share");
    for (const auto& e : sorted)
        std::printf("%-40s %10.2f %14.2f %7.1f%%\n", e.kernel.c_str(), static_cast<double>(e.dispatches) / frames,
                    e.device_ms / frames, device_ms > 0.0 ? 100.0 * e.device_ms / device_ms : 0.0);
    std::printf("%-40s %10s %14.2f\n", "device total", "", device_ms / frames);
    std::printf("wall %.2f ms/frame, host (wall - device) %.2f ms/frame (%.1f%%)\n", wall_ms / frames,
                (wall_ms - device_ms) / frames, 100.0 * (wall_ms - device_ms) / wall_ms);
    std::printf("memory objects made %.2f/frame (%.2f MB/frame); texture pool: %.2f requests/frame, "
                "%.2f fresh/frame (%.2f MB/frame)\n",
                static_cast<double>(memory_after.objects - memory_before.objects) / frames,
                static_cast<double>(memory_after.bytes - memory_before.bytes) / frames / 1e6,
                static_cast<double>(pool_after.requests - pool_before.requests) / frames,
                static_cast<double>(pool_after.allocations - pool_before.allocations) / frames,
                static_cast<double>(pool_after.bytes_allocated - pool_before.bytes_allocated) / frames / 1e6);
    return 0;
}

} // namespace
} // namespace korvell::bench

int main(int argc, char** argv) {
    korvell::bench::options o;
    if (!korvell::bench::parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s [--chain 0|1|2] [--width W] [--frames N] [--still] [--storage image|buffer]\n",
                     argv[0]);
        return 2;
    }
    try {
        return korvell::bench::run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
