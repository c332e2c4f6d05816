#pragma once

// Frames and textures shared by the film-look benchmarks.

#include "bench/gpu/GpuBench.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace korvell::bench {

/// The colour frame of GpuBench.h, made once per size.
inline const std::vector<float>& look_frame(std::size_t width, std::size_t height) {
    static std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> frames;
    auto& frame = frames[{width, height}];
    if (frame.empty()) frame = colour_frame(width, height);
    return frame;
}

struct look_textures {
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
};

inline look_textures make_look_textures(void* queue, std::size_t width, std::size_t height) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    return {TextureHolder::Make(queue, desc, look_frame(width, height).data()), TextureHolder::Make(queue, desc)};
}

/// Read and written bytes of one pass over a frame.
inline void set_frame_bytes(benchmark::State& state, std::size_t width, std::size_t height) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(width * height * 16 * 2));
}

/// Full HD and UHD.
inline void frame_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace korvell::bench
