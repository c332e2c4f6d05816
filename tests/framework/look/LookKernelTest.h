#pragma once

// Fixture of the film-look kernel tests: runs one kernel function with extra arguments, or a
// kernel class, on tiny host images and reads the result back.

#include "gpu/Kernel.h"
#include "gpu/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace korvell::test {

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
