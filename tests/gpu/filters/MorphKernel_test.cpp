/*
 * Checks DilateKernel, ErodeKernel and SaturationAverage against host windows. host_morph applies
 * a window along rows, rounds that intermediate to half floats, then applies the window along
 * columns. extreme_window takes a per-channel max or min, and saturation_window averages Lab a and
 * b around the centre's lightness. Test images hold only half-float values so that exact
 * comparisons can hold. Destinations are prefilled with -5 to expose texels left unwritten.
 */
#include "gpu/filters/DilateKernel.h"
#include "gpu/filters/ErodeKernel.h"
#include "gpu/filters/SaturationAverage.h"

#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostColor.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

// Rounds a float to the nearest half-float value by passing it through _Float16.
float to_half(float v) { return static_cast<float>(static_cast<_Float16>(v)); }

/// One separable pass pair of a window filter in plain C++ (equal sizes), the horizontal result
/// rounded to half floats as the kernel's intermediate is.
HostImage host_morph(const HostImage& in, int size, const std::function<test::rgba(const HostImage&, int, int, int, int)>& window) {
    // `rows` and `out` start as copies of the input and are overwritten texel by texel. `size` is
    // unused because each window captures its own.
    HostImage rows{in.width, in.height, in.pixels};
    HostImage out = rows;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const auto c = window(in, x, y, 1, 0);
            for (int k = 0; k < 4; ++k)
                rows.pixels[static_cast<std::size_t>((y * in.width + x) * 4 + k)] = to_half(c[static_cast<std::size_t>(k)]);
        }
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const auto c = window(rows, x, y, 0, 1);
            for (int k = 0; k < 4; ++k) out.pixels[static_cast<std::size_t>((y * in.width + x) * 4 + k)] = c[static_cast<std::size_t>(k)];
        }
    (void)size;
    return out;
}

// Takes the max (dilate) or min (erode) of 2 * size + 1 texels along (dx, dy), starting from 0 or
// 1. Dilation therefore never yields less than 0, and erosion never more than 1. At size 0 this
// just clamps one texel.
auto extreme_window(int size, bool dilate) {
    return [size, dilate](const HostImage& image, int x, int y, int dx, int dy) {
        test::rgba c{};
        c.fill(dilate ? 0.0f : 1.0f);
        for (int j = -size; j <= size; ++j) {
            const auto v = image.at(x + j * dx, y + j * dy);
            for (std::size_t k = 0; k < 4; ++k) c[k] = dilate ? std::max(c[k], v[k]) : std::min(c[k], v[k]);
        }
        return c;
    };
}

// Averages Lab a and b over the 2 * size + 1 texels, keeps the centre's L and alpha, and converts
// back to RGB.
auto saturation_window(int size) {
    return [size](const HostImage& image, int x, int y, int dx, int dy) {
        float a = 0.0f, b = 0.0f;
        for (int j = -size; j <= size; ++j) {
            const auto v = image.at(x + j * dx, y + j * dy);
            const auto lab = test::rgb_to_lab({v[0], v[1], v[2]});
            a += lab[1];
            b += lab[2];
        }
        const auto centre = image.at(x, y);
        const auto lab = test::rgb_to_lab({centre[0], centre[1], centre[2]});
        const float n = static_cast<float>(2 * size + 1);
        const auto rgb = test::lab_to_rgb({lab[0], a / n, b / n});
        return test::rgba{rgb[0], rgb[1], rgb[2], centre[3]};
    };
}

HostImage noise_image(int w, int h, float low, float high, unsigned seed) {
    HostImage image{w, h, std::vector<float>(static_cast<std::size_t>(w * h * 4))};
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(low, high);
    // Passing each value through to_half lets a half-float texture store it without change.
    for (float& v : image.pixels) v = to_half(value(engine));
    return image;
}

class MorphKernelTest : public GpuTest {
protected:
    template <typename K>
    std::vector<float> run(const HostImage& image, std::size_t size, std::size_t iterations) {
        // The destination is prefilled with -5, then one kernel of type K runs with the given
        // window size and iteration count.
        const auto source = upload(queue(), static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), image.pixels);
        const auto destination = upload(queue(), static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height),
                                        std::vector<float>(image.pixels.size(), -5.0f));
        K(queue(), source, destination, size, iterations, false, "").process();
        return download(destination);
    }
};

TEST_F(MorphKernelTest, DilateAndErodeAStepEdge) {
    // Columns 0-5 hold 0.25, columns 6-11 hold 0.75.
    HostImage step{12, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) {
            const float v = x < 6 ? 0.25f : 0.75f;
            step.pixels.insert(step.pixels.end(), {v, v, v, 1.0f});
        }
    // At size 2, dilation carries 0.75 two columns left, so only x < 4 keep 0.25. Erosion carries
    // 0.25 into x = 6 and 7, so 0.25 runs up to x < 8. Alpha must stay 1.
    const auto dilated = run<DilateKernel>(step, 2, 1);
    const auto eroded = run<ErodeKernel>(step, 2, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) {
            const std::size_t i = static_cast<std::size_t>((y * 12 + x) * 4);
            EXPECT_EQ(dilated[i], x < 4 ? 0.25f : 0.75f) << x << "," << y;
            EXPECT_EQ(eroded[i], x < 8 ? 0.25f : 0.75f) << x << "," << y;
            EXPECT_EQ(dilated[i + 3], 1.0f);
        }
}

TEST_F(MorphKernelTest, MatchesHostWindows) {
    struct morph_case {
        const char* name;
        int kind; // 0 dilate, 1 erode, 2 saturation average
        std::size_t size, iterations;
        float low, high, tolerance;
    };
    const morph_case cases[] = {
        {"dilate size 0 copies, clamped at 0", 0, 0, 1, -1.0f, 1.0f, 0.0f},
        {"erode size 0 copies, clamped at 1", 1, 0, 1, 0.0f, 2.0f, 0.0f},
        {"dilate size 3", 0, 3, 1, 0.0f, 1.0f, 0.0f},
        {"erode size 2, two iterations", 1, 2, 2, 0.0f, 1.0f, 0.0f},
        {"saturation average size 2", 2, 2, 1, 0.0f, 1.0f, 4e-3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage image = noise_image(17, 9, c.low, c.high, 21);
        std::vector<float> out;
        std::function<test::rgba(const HostImage&, int, int, int, int)> window;
        if (c.kind == 0) {
            out = run<DilateKernel>(image, c.size, c.iterations);
            window = extreme_window(static_cast<int>(c.size), true);
        } else if (c.kind == 1) {
            out = run<ErodeKernel>(image, c.size, c.iterations);
            window = extreme_window(static_cast<int>(c.size), false);
        } else {
            out = run<SaturationAverage>(image, c.size, c.iterations);
            window = saturation_window(static_cast<int>(c.size));
        }
        HostImage expected = image;
        // Each iteration feeds the previous host result back into host_morph. Tolerance 0 demands
        // exact equality for dilation and erosion; only the saturation average, which goes through
        // Lab, gets 4e-3.
        for (std::size_t i = 0; i < c.iterations; ++i) expected = host_morph(expected, static_cast<int>(c.size), window);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected.pixels[i], c.tolerance) << "texel " << i / 4 << " channel " << i % 4;
    }
}

TEST_F(MorphKernelTest, ZeroIterationsWriteNothing) {
    const HostImage image = noise_image(5, 4, 0.0f, 1.0f, 3);
    // Zero iterations must leave every destination float at the prefilled -5.
    EXPECT_EQ(run<DilateKernel>(image, 1, 0), std::vector<float>(image.pixels.size(), -5.0f));
}

TEST_F(MorphKernelTest, SmallerDestinationReadsMappedTexels) {
    // 4 x 1 from 8 x 1: texel i reads source texel (int)(i / 3 x 8) = 0, 2, 5, 8 (the last clamps to 7).
    HostImage line{8, 1, {}};
    for (int x = 0; x < 8; ++x) line.pixels.insert(line.pixels.end(), {0.125f * static_cast<float>(x), 0.0f, 0.0f, 1.0f});
    const auto source = upload(queue(), 8, 1, line.pixels);
    const auto destination = TextureHolder::Make(queue(), desc_2d(4, 1));
    // Size 0 reads no neighbours, so each output is the mapped source texel, which holds 0.125
    // times its index.
    DilateKernel(queue(), source, destination, 0, 1, false, "").process();
    const auto out = download(destination);
    const float expected[] = {0.0f, 0.25f, 0.625f, 0.875f};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i * 4], expected[i]) << i;
}

TEST_F(MorphKernelTest, SixteenLanesGiveTheOneLanePixels) {
    // Rows that end in a partial work item; windows along rows (the first pass) and columns.
    const HostImage image = noise_image(211, 7, 0.0f, 1.0f, 5);
    for (const bool dilate : {true, false}) {
        SCOPED_TRACE(dilate ? "dilate" : "erode");
        const auto results = test::run_in_both_storages(
            queue(), image.width, image.height, image.pixels,
            [&](const void* q, const auto& source, const auto& destination) -> std::shared_ptr<Kernel> {
                if (dilate) return std::make_shared<DilateKernel>(q, source, destination, 3, 2, true, "");
                return std::make_shared<ErodeKernel>(q, source, destination, 3, 2, true, "");
            });
        // Rows 211 texels wide end in a partial work item, and the two runs must agree exactly for
        // both kernels.
        EXPECT_EQ(results.max_difference(), 0.0f);
    }
}

} // namespace
} // namespace korvell
