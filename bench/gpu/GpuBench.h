#pragma once

// Shared set-up of the GPU benchmarks: caches in the build folder, one PoCL queue, frames, and
// the argument sets that time every kernel with both texture storages at Full HD and UHD.

#include "gpu/runtime/KernelProgram.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/runtime/gpu_device_cache.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef KORVELL_GPU_BENCH_CACHE
#error "KORVELL_GPU_BENCH_CACHE must name a cache folder in the build tree"
#endif

namespace korvell::bench {

/// Set before main, ahead of the first OpenCL call (PoCL reads POCL_CACHE_DIR once).
inline const bool gpu_bench_environment = [] {
    const std::string base = KORVELL_GPU_BENCH_CACHE;
    ::mkdir(base.c_str(), 0700);
    ::mkdir((base + "/pocl").c_str(), 0700);
    ::mkdir((base + "/programs").c_str(), 0700);
    ::setenv("POCL_CACHE_DIR", (base + "/pocl").c_str(), 0);
    set_kernel_cache_dir(base + "/programs");
    return true;
}();

inline void* bench_queue() {
    static void* queue = [] {
        auto& cache = gpu_device_cache_instance();
        const auto devices = cache.get_default_device_list();
        if (devices.empty()) throw std::runtime_error("no OpenCL device");
        return cache.get_command_queue(get_device_id(devices.front()));
    }();
    return queue;
}

/// The frame sizes every benchmark runs at.
inline constexpr std::pair<int, int> bench_frame_sizes[] = {{1920, 1080}, {3840, 2160}};

/// Arguments (width, height) at each frame size after the arguments in `leading` (named
/// `leading_name`), in milliseconds of real time: the CPU references.
inline void frames(benchmark::internal::Benchmark* benchmark, const char* leading_name,
                   std::initializer_list<int> leading = {0}) {
    std::vector<std::string> names = {"width", "height"};
    if (leading_name) names.insert(names.begin(), leading_name);
    benchmark->ArgNames(names);
    for (const int value : leading)
        for (const auto& [width, height] : bench_frame_sizes) {
            std::vector<std::int64_t> arguments = {width, height};
            if (leading_name) arguments.insert(arguments.begin(), value);
            benchmark->Args(arguments);
        }
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}
inline void frames(benchmark::internal::Benchmark* benchmark) { frames(benchmark, nullptr); }

/// Arguments (storage, width, height), `storage` 0 for images and 1 for buffers, after the
/// arguments in `leading` (named `leading_name`): the kernels, each in both texture storages.
inline void storages_and_frames(benchmark::internal::Benchmark* benchmark, const char* leading_name = nullptr,
                                std::initializer_list<int> leading = {0}) {
    std::vector<std::string> names = {"storage", "width", "height"};
    if (leading_name) names.insert(names.begin(), leading_name);
    benchmark->ArgNames(names);
    for (const int value : leading)
        for (const int storage : {0, 1})
            for (const auto& [width, height] : bench_frame_sizes) {
                std::vector<std::int64_t> arguments = {storage, width, height};
                if (leading_name) arguments.insert(arguments.begin(), value);
                benchmark->Args(arguments);
            }
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}
inline void storages_and_frames(benchmark::internal::Benchmark* benchmark) { storages_and_frames(benchmark, nullptr); }

/// Forces the texture storage named by the benchmark's argument `index` while it lives; textures
/// and kernels made meanwhile use it.
class StorageArgument {
public:
    StorageArgument(const benchmark::State& state, int index) {
        set_texture_storage_override(state.range(index) == 0 ? TextureStorage::image : TextureStorage::buffer);
    }
    ~StorageArgument() { set_texture_storage_override(std::nullopt); }
    StorageArgument(const StorageArgument&) = delete;
    StorageArgument& operator=(const StorageArgument&) = delete;
};

/// A smooth RGBA float frame: a plane in each channel, so interpolations of it are exact.
inline std::vector<float> ramp_frame(std::size_t width, std::size_t height) {
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            float* p = &pixels[(y * width + x) * 4];
            p[0] = 0.001f * static_cast<float>(x);
            p[1] = 0.002f * static_cast<float>(y);
            p[2] = 0.0005f * static_cast<float>(x + y);
            p[3] = 1.0f;
        }
    return pixels;
}

/// An RGBA float frame with every colour channel in [0, 1], varying along both axes (blue in a
/// sawtooth), alpha 1: colours across a LUT's whole cube.
inline std::vector<float> colour_frame(std::size_t width, std::size_t height) {
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            float* c = &pixels[(y * width + x) * 4];
            c[0] = static_cast<float>(x) / static_cast<float>(width - 1);
            c[1] = static_cast<float>(y) / static_cast<float>(height - 1);
            const float b = 0.37f * static_cast<float>(x) + 0.11f * static_cast<float>(y);
            c[2] = (b - std::floor(b / 97.0f) * 97.0f) / 97.0f;
            c[3] = 1.0f;
        }
    return pixels;
}

} // namespace korvell::bench
