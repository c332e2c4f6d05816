#pragma once

// Shared set-up of the GPU benchmarks: caches in the build folder, one PoCL queue, frames.

#include "gpu/KernelProgram.h"
#include "gpu/gpu_device_cache.h"

#include <sys/stat.h>

#include <cmath>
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
