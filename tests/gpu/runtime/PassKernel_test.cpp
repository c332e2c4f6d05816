/*
 * Checks the pass kernel against host arithmetic: at equal sizes it must copy bit for bit, and on
 * any resize it must match a host bilinear sample of the mapped source position. Each test goes
 * through the fixture's pass helper. The helper uploads a host image, makes a float32 output of
 * the requested size, runs the kernel once and reads the output back as packed four-channel
 * floats.
 */
#include "gpu/runtime/PassKernel.h"

#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

class PassKernelTest : public GpuTest {
protected:
    std::vector<float> pass(const HostImage& source, int width, int height) {
        const auto input = upload(queue(), static_cast<std::size_t>(source.width), static_cast<std::size_t>(source.height),
                                  source.pixels);
        const auto output = TextureHolder::Make(queue(), desc_2d(static_cast<std::size_t>(width), static_cast<std::size_t>(height)));
        PassKernel(queue(), input, output, false, "").process();
        return download(output);
    }
};

// Fills width × height × 4 channels with values in [-4, 4) from a seeded generator, so each run
// sees the same image; 37 × 19 gives 2812 floats.
HostImage random_image(int width, int height, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    HostImage image{width, height, std::vector<float>(static_cast<std::size_t>(width * height * 4))};
    for (float& v : image.pixels) v = value(engine);
    return image;
}

TEST_F(PassKernelTest, EqualSizesCopyBitExactly) {
    HostImage image = random_image(37, 19, 1);
    // Writes edge values into a few channels: a value below the smallest normal float, negative
    // zero, a value near the largest float and the float just above 1. memcmp then catches any
    // rounding or lost sign that == would miss, since -0.0f == 0.0f.
    image.pixels[0] = 1e-38f;
    image.pixels[1] = -0.0f;
    image.pixels[2] = 3.4e38f;
    image.pixels[5] = std::nextafter(1.0f, 2.0f);
    const auto copy = pass(image, 37, 19);
    ASSERT_EQ(copy.size(), image.pixels.size());
    EXPECT_EQ(std::memcmp(copy.data(), image.pixels.data(), copy.size() * sizeof(float)), 0);
}

TEST_F(PassKernelTest, ThreeByThreeToTwoByTwoBlendsNinetyTen) {
    const HostImage image = random_image(3, 3, 2);
    const auto out = pass(image, 2, 2);
    // Destination (1, 1) maps to source (2, 2), read at 1.9: weights 0.1 and 0.9 on each axis.
    const auto t11 = image.at(1, 1), t21 = image.at(2, 1), t12 = image.at(1, 2), t22 = image.at(2, 2);
    for (int k = 0; k < 4; ++k) {
        const float expected = 0.01f * t11[k] + 0.09f * t21[k] + 0.09f * t12[k] + 0.81f * t22[k];
        // Destination (1, 1) of a 2-wide output starts at float (1 × 2 + 1) × 4 = 12. The four
        // weights are 0.1 × 0.1, 0.1 × 0.9, 0.9 × 0.1 and 0.9 × 0.9.
        EXPECT_NEAR(out[12 + k], expected, 1e-5f) << k;
    }
    // Destination (0, 0) maps to source (0, 0): the clamped read keeps it.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], image.at(0, 0)[k], 1e-6f);
}

TEST_F(PassKernelTest, ResizesMatchTheHostBilinear) {
    struct size_case {
        const char* name;
        int sw, sh, dw, dh;
    };
    // Besides plain down- and upscales, the cases shrink to, or start from, a single texel, column
    // or row, where one axis has a single position to read.
    const size_case cases[] = {
        {"down", 9, 7, 4, 3},     {"up", 3, 4, 8, 9},         {"one texel", 4, 3, 1, 1},
        {"one column", 5, 4, 1, 6}, {"one row", 5, 4, 7, 1}, {"from one texel", 1, 1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostImage image = random_image(c.sw, c.sh, 3);
        const auto out = pass(image, c.dw, c.dh);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const auto expected = test::bilinear(image, test::mapped(x, c.dw, c.sw), test::mapped(y, c.dh, c.sh));
                for (int k = 0; k < 4; ++k) {
                    // Output texel (x, y), channel k, sits at (y × dw + x) × 4 + k in the packed
                    // readback.
                    const float value = out[static_cast<std::size_t>((y * c.dw + x) * 4 + k)];
                    // A non-finite value stops the case at once, so one NaN does not flood the
                    // report with a failure per channel.
                    ASSERT_TRUE(std::isfinite(value)) << x << "," << y;
                    EXPECT_NEAR(value, expected[static_cast<std::size_t>(k)], 1e-4f) << x << "," << y << " channel " << k;
                }
            }
    }
}

} // namespace
} // namespace korvell
