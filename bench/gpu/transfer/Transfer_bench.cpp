// Frame transfer and the pass kernel, with images and with buffers, against the memory-bandwidth
// floor (memcpy of the same bytes).
#include "bench/gpu/GpuBench.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/transfer/Rgba2Texture.h"
#include "gpu/transfer/RgbaFromTexture.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace korvell::bench {
namespace {

void set_frame_counters(benchmark::State& state, std::size_t bytes_per_iteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_per_iteration));
}

/// Reference for a round trip: the frame copied out and back in host memory.
void BM_memcpy_round_trip(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    const auto frame = ramp_frame(width, height);
    std::vector<float> staging(frame.size()), back(frame.size());
    for (auto _ : state) {
        std::memcpy(staging.data(), frame.data(), frame.size() * sizeof(float));
        std::memcpy(back.data(), staging.data(), frame.size() * sizeof(float));
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    set_frame_counters(state, 2 * frame.size() * sizeof(float));
}

/// A host frame into a texture and back into a host frame (the plug-in's way in and out).
void BM_rgba_round_trip(benchmark::State& state) {
    const StorageArgument storage(state, 0);
    const auto width = static_cast<std::size_t>(state.range(1)), height = static_cast<std::size_t>(state.range(2));
    const auto frame = ramp_frame(width, height);
    std::vector<float> back(frame.size());
    void* queue = bench_queue();
    {
        Rgba2Texture in(queue, frame.data(), width, height, false, false, "kernel_buffer_to_texture", false, "");
        RgbaFromTexture(queue, back.data(), in.get_texture(), false, false, "kernel_texture_to_buffer", false, "");
        if (back != frame) {
            state.SkipWithError("the round trip changed the frame");
            return;
        }
    }
    for (auto _ : state) {
        Rgba2Texture in(queue, frame.data(), width, height, false, false, "kernel_buffer_to_texture", false, "");
        // The blocking read returns when the queue has finished.
        RgbaFromTexture(queue, back.data(), in.get_texture(), false, false, "kernel_texture_to_buffer", false, "");
        benchmark::DoNotOptimize(back.data());
    }
    set_frame_counters(state, 2 * frame.size() * sizeof(float));
}

/// Reference for a texture copy: one memcpy of the frame.
void BM_memcpy_copy(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    const auto frame = ramp_frame(width, height);
    std::vector<float> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    set_frame_counters(state, frame.size() * sizeof(float));
}

/// The pass kernel at equal sizes (a texture copy), timed until the device has finished.
void BM_pass_kernel(benchmark::State& state) {
    const StorageArgument storage(state, 0);
    const auto width = static_cast<std::size_t>(state.range(1)), height = static_cast<std::size_t>(state.range(2));
    const auto frame = ramp_frame(width, height);
    void* queue = bench_queue();
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    const auto source = TextureHolder::Make(queue, desc, frame.data());
    const auto destination = TextureHolder::Make(queue, desc);
    PassKernel pass(queue, source, destination, true, "");
    pass.process();
    std::vector<float> check;
    if (destination->get_contents_vector(check) || check != frame) {
        state.SkipWithError("the pass kernel changed the frame");
        return;
    }
    for (auto _ : state) pass.process();
    set_frame_counters(state, frame.size() * sizeof(float));
}

BENCHMARK(BM_memcpy_round_trip)->Apply(frames);
BENCHMARK(BM_rgba_round_trip)->Apply(storages_and_frames);
BENCHMARK(BM_memcpy_copy)->Apply(frames);
BENCHMARK(BM_pass_kernel)->Apply(storages_and_frames);

} // namespace
} // namespace korvell::bench
