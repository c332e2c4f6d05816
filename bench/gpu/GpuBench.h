#pragma once

// Shared set-up of the GPU benchmarks: caches in the build folder, one PoCL queue, frames.

#include "gpu/KernelProgram.h"
#include "gpu/TextureHolder.h"
#include "gpu/gpu_device_cache.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <memory>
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

/// A float RGBA source texture of a frame's pixels and an empty destination of its size.
struct gpu_frame {
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
};

inline gpu_frame make_frame(void* queue, std::size_t width, std::size_t height, const std::vector<float>& pixels) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    return {TextureHolder::Make(queue, desc, pixels.data()), TextureHolder::Make(queue, desc)};
}

/// An RGBA float frame over the whole colour cube: red rises along x to `red_top`, green along
/// y to 1, blue cycles every 97 steps of 0.37 x + 0.11 y; alpha 1.
inline std::vector<float> cube_frame(std::size_t width, std::size_t height, float red_top = 1.0f) {
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            float* c = &pixels[(y * width + x) * 4];
            c[0] = red_top * static_cast<float>(x) / static_cast<float>(width - 1);
            c[1] = static_cast<float>(y) / static_cast<float>(height - 1);
            const float b = 0.37f * static_cast<float>(x) + 0.11f * static_cast<float>(y);
            c[2] = (b - std::floor(b / 97.0f) * 97.0f) / 97.0f;
            c[3] = 1.0f;
        }
    return pixels;
}

} // namespace korvell::bench
