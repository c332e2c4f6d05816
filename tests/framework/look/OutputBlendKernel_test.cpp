/*
 * These tests cover a kernel that mixes the processed frame back towards an unprocessed frame.
 * Each colour channel becomes u + (p - u) * slider / 100, taken from the state's output opacity,
 * and alpha always comes from the unprocessed frame. An unprocessed frame of another size is
 * resampled bilinearly to the processed size. process throws while no blend source is set.
 * set_state and set_blend_source take effect on the next run.
 */
#include "framework/look/OutputBlendKernel.h"

#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvell {
namespace {

class OutputBlendKernelTest : public test::GpuTest {
protected:
    // Starts from a default State and changes only the output opacity slider, which runs 0..100.
    static State state_of(float opacity_slider) {
        State state;
        state.output.opacity.value = opacity_slider;
        return state;
    }
};

TEST_F(OutputBlendKernelTest, MixesTheUnprocessedFrameBackWithItsAlpha) {
    // Both inputs go outside 0..1, and the expectation has no clamp, so the mix must not clamp
    // either.
    test::frame processed(queue(), 64, 4, test::ramp_pixels(0.0f, 2.0f));
    const auto unprocessed_pixels = test::random_pixels(64 * 4, -0.5f, 1.5f, 3);
    const auto unprocessed = test::upload(queue(), 64, 4, unprocessed_pixels);
    // Worked case: slider 30 with u = 0.2 and p = 1.2 gives 0.2 + 1.0 * 0.3 = 0.5.
    for (const float slider : {0.0f, 30.0f, 100.0f}) {
        SCOPED_TRACE(slider);
        OutputBlendKernel kernel(queue(), state_of(slider), unprocessed, processed.source, processed.destination, true,
                                 "");
        const auto out = test::run(kernel);
        const float opacity = slider / 100.0f;
        for (std::size_t i = 0; i < processed.count(); ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                const float u = unprocessed_pixels[i * 4 + k];
                EXPECT_NEAR(out[i * 4 + k], u + (processed.pixels[i * 4 + k] - u) * opacity, 1e-6f) << i;
            }
            EXPECT_EQ(out[i * 4 + 3], unprocessed_pixels[i * 4 + 3]) << "alpha of the unprocessed frame";
        }
    }
}

// With opacity 0, the output is the unprocessed 2 x 2 image alone, bilinearly resampled to 5 x 4.
// All four channels are checked, alpha included.
TEST_F(OutputBlendKernelTest, AnUnprocessedFrameOfAnotherSizeIsResampled) {
    const test::HostImage small{2, 2, {0, 0, 0, 1, 1, 0, 0, 0.5f, 0, 1, 0, 1, 1, 1, 1, 0.25f}};
    const auto unprocessed = test::upload(queue(), 2, 2, small.pixels);
    test::frame processed(queue(), 5, 4, std::vector<float>(5 * 4 * 4, 0.7f));
    OutputBlendKernel kernel(queue(), state_of(0.0f), unprocessed, processed.source, processed.destination, true, "");
    const auto out = test::run(kernel);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const test::rgba expected = test::bilinear(small, test::mapped(x, 5, 2), test::mapped(y, 4, 2));
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(out[static_cast<std::size_t>(y * 5 + x) * 4 + k], expected[k], 1e-5f) << x << "," << y;
        }
}

// A default State mixes fully to the processed value. With 1 over 0, the output equals the
// opacity, so 1 and then 0.25.
TEST_F(OutputBlendKernelTest, SetStateAndAMissingFrame) {
    test::frame processed(queue(), 1, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    const auto unprocessed = test::upload(queue(), 1, 1, {0.0f, 0.0f, 0.0f, 0.5f});
    OutputBlendKernel kernel(queue(), State{}, unprocessed, processed.source, processed.destination, true, "");
    EXPECT_NEAR(test::run(kernel)[0], 1.0f, 1e-6f);
    kernel.set_state(state_of(25.0f));
    EXPECT_NEAR(test::run(kernel)[0], 0.25f, 1e-6f);

    OutputBlendKernel without(queue(), State{}, nullptr, processed.source, processed.destination, true, "");
    EXPECT_THROW(without.process(), std::runtime_error);
    // A blend source given later is the one mixed with.
    without.set_state(state_of(25.0f));
    const auto grey = test::upload(queue(), 1, 1, {0.6f, 0.6f, 0.6f, 1.0f});
    without.set_blend_source(grey);
    EXPECT_EQ(without.get_blend_source(), grey);
    // 0.6 + 0.4 * 0.25 = 0.7.
    EXPECT_NEAR(test::run(without)[0], 0.6f + (1.0f - 0.6f) * 0.25f, 1e-6f);
}

} // namespace
} // namespace korvell
