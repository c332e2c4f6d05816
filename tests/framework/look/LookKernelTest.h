#pragma once

// Shared helpers of the film-look kernel tests: tiny frames on the shared PoCL queue.

#include "gpu/Kernel.h"
#include "gpu/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace korvell::test {

/// A source texture of the given pixels and a destination of the same size filled with
/// `sentinel`, which no kernel here writes.
struct frame {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<float> pixels;
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;

    frame(const void* queue, std::size_t w, std::size_t h, std::vector<float> values)
        : width(w), height(h), pixels(std::move(values)), source(upload(queue, w, h, pixels)),
          destination(filled_texture(queue, static_cast<int>(w), static_cast<int>(h), sentinel)) {}

    static constexpr float sentinel = -123.25f;

    rgba at(std::size_t i) const { return {pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]}; }
    std::size_t count() const { return width * height; }
};

/// Runs the kernel once, waiting for it, and reads its destination back.
inline std::vector<float> run(Kernel& kernel) {
    kernel.process();
    return download(kernel.get_destination());
}

/// A 64 x 4 ramp: red rises along x over [lo, hi], green falls, blue steps with the row; alpha
/// varies in [0.25, 1].
inline std::vector<float> ramp_pixels(float lo = 0.0f, float hi = 1.0f, std::size_t width = 64,
                                      std::size_t height = 4) {
    std::vector<float> pixels;
    pixels.reserve(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float t = static_cast<float>(x) / static_cast<float>(width - 1);
            const float r = lo + (hi - lo) * t;
            const float g = hi - (hi - lo) * t;
            const float b = lo + (hi - lo) * static_cast<float>(y) / static_cast<float>(height > 1 ? height - 1 : 1);
            pixels.insert(pixels.end(), {r, g, b, 0.25f + 0.75f * t});
        }
    return pixels;
}

/// `count` RGBA pixels, every channel uniform in [lo, hi].
inline std::vector<float> random_pixels(std::size_t count, float lo, float hi, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(lo, hi);
    std::vector<float> pixels(count * 4);
    for (float& v : pixels) v = value(engine);
    return pixels;
}

/// expect_pixels (tests/framework/support/KernelImages.h) over a frame, with a host model of
/// texel index i (row by row) that predicts every texel.
template <typename Model>
int expect_frame(const std::vector<float>& out, const frame& f, float tolerance, Model model) {
    return expect_pixels(out, static_cast<int>(f.width), static_cast<int>(f.height), tolerance, [&](int x, int y) {
        return std::optional<rgba>(model(static_cast<std::size_t>(y) * f.width + static_cast<std::size_t>(x)));
    });
}

} // namespace korvell::test
