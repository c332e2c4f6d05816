#pragma once

// Shared helpers of the film-look kernel tests: tiny frames on the shared PoCL queue, a fixture
// that runs one kernel function or a kernel class on host images, and small test pictures.

#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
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

class LookKernelTest : public GpuTest {
protected:
    /// Runs `kernel_name` from `source` (none when empty) into a width x height destination
    /// filled with 7 first; `arguments` binds arguments 2.. (1.. without a source).
    std::vector<float> run_function(const char* kernel_name, const HostImage* source, int width, int height,
                                    const std::function<void(CommandEncoder&)>& arguments) {
        const auto input = source ? upload(queue(), *source) : nullptr;
        const auto output = filled_texture(queue(), width, height, 7.0f);
        Kernel kernel(queue(), kernel_name, input, output, false, "");
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            arguments(encoder);
            return CommandEncoder::Size{};
        };
        kernel.process();
        return download(output);
    }

    /// Runs a kernel class from `source` into a destination of the same size (or in place).
    template <typename K>
    std::vector<float> run_kernel(K& kernel, const HostImage& source, bool in_place = false) {
        const auto input = upload(queue(), source);
        const auto output = in_place ? input : filled_texture(queue(), source.width, source.height, 7.0f);
        kernel.process_textures(input, output);
        return download(output);
    }

    std::shared_ptr<TextureHolder> texture(const HostImage& image) { return upload(queue(), image); }
};

/// A width x height image of one colour.
inline HostImage flat_image(int width, int height, const rgba& colour) {
    HostImage image{width, height, std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colour[i % 4];
    return image;
}

/// Black with a white square of side `side` centred on (cx, cy).
inline HostImage spot_image(int width, int height, int cx, int cy, int side, float value = 1.0f) {
    HostImage image = flat_image(width, height, {0.0f, 0.0f, 0.0f, 1.0f});
    for (int y = cy - side / 2; y < cy - side / 2 + side; ++y)
        for (int x = cx - side / 2; x < cx - side / 2 + side; ++x) {
            float* p = &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            p[0] = p[1] = p[2] = value;
        }
    return image;
}

/// The mean of each 2 x 2 block: the half-size picture of a frame.
inline HostImage half_size(const HostImage& image) {
    HostImage half{image.width / 2, image.height / 2, {}};
    half.pixels.resize(static_cast<std::size_t>(half.width) * static_cast<std::size_t>(half.height) * 4);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (std::size_t k = 0; k < 4; ++k) {
                const float sum = image.at(2 * x, 2 * y)[k] + image.at(2 * x + 1, 2 * y)[k] +
                                  image.at(2 * x, 2 * y + 1)[k] + image.at(2 * x + 1, 2 * y + 1)[k];
                half.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half.width) + static_cast<std::size_t>(x)) * 4 + k] =
                    0.25f * sum;
            }
    return half;
}

/// Mean absolute difference over every channel of two images of the same size.
inline double mean_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(static_cast<double>(a[i]) - b[i]);
    return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
}

} // namespace korvell::test
