#pragma once

// Frames and textures shared by the film-look benchmarks.

#include "bench/gpu/GpuBench.h"
#include "gpu/TextureHolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace korvell::bench {

/// An RGBA float frame with every colour channel in [0, 1], varying along both axes; made once
/// per size.
inline const std::vector<float>& look_frame(std::size_t width, std::size_t height) {
    static std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> frames;
    auto& frame = frames[{width, height}];
    if (frame.empty()) {
        frame.resize(width * height * 4);
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                float* c = &frame[(y * width + x) * 4];
                c[0] = static_cast<float>(x) / static_cast<float>(width - 1);
                c[1] = static_cast<float>(y) / static_cast<float>(height - 1);
                const float b = 0.37f * static_cast<float>(x) + 0.11f * static_cast<float>(y);
                c[2] = (b - std::floor(b / 97.0f) * 97.0f) / 97.0f;
                c[3] = 1.0f;
            }
    }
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
