/*
 * Tests WBKernel on the device. state_of builds a State in which only the white balance sliders
 * are set. Each test runs the kernel on a small frame and compares it with fixed worked values or
 * with source_white_balance, the host model, which is given slider × 0.008, so ±100 becomes ±0.8.
 * Output channels must stay within [0, 1], alpha must pass through unchanged, and set_state must
 * take effect on the next run.
 */
#include "framework/look/WBKernel.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using test::rgb;

class WBKernelTest : public test::GpuTest {
protected:
    /// Slider values (-100 to 100 by default).
    static State state_of(float temperature, float tint) {
        // Every other setting stays at its State default.
        State state;
        state.input.wb.temperature.value = temperature;
        state.input.wb.tint.value = tint;
        return state;
    }
};

TEST_F(WBKernelTest, GreyAtTheTemperatureLimits) {
    struct grey_case {
        const char* name;
        float slider;
        rgb expected;
    };
    // Slider +-100 maps to +-0.8; the blue of the cool balance is clipped.
    const grey_case cases[] = {{"warm", 100.0f, {0.6095f, 0.4937f, 0.3255f}},
                               {"cool", -100.0f, {0.2881f, 0.5388f, 1.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Half grey with alpha 0.75 shows that alpha passes through untouched.
        test::frame f(queue(), 1, 1, {0.5f, 0.5f, 0.5f, 0.75f});
        WBKernel kernel(queue(), state_of(c.slider, 0.0f), f.source, f.destination, true, "");
        const auto out = test::run(kernel);
        // The host model takes the mapped value: 100 × 0.008 = 0.8.
        const rgb host = test::source_white_balance({0.5f, 0.5f, 0.5f}, c.slider * 0.008f, 0.0f);
        for (std::size_t k = 0; k < 3; ++k) {
            // Each channel is checked against the rounded worked value and, more tightly, against
            // the host model.
            EXPECT_NEAR(out[k], c.expected[k], 2e-4f) << k;
            EXPECT_NEAR(out[k], host[k], 1e-5f) << k;
        }
        EXPECT_EQ(out[3], 0.75f);
    }
}

TEST_F(WBKernelTest, NeutralSettingsReturnTheInputClipped) {
    // The ramp runs from -0.5 to 1.5, so neutral settings must clip out-of-range inputs to [0, 1]
    // and pass the rest unchanged.
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 1.5f));
    WBKernel kernel(queue(), State{}, f.source, f.destination, true, "");
    const auto out = test::run(kernel);
    for (std::size_t i = 0; i < f.count(); ++i) {
        SCOPED_TRACE(i);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 4 + k], test::clamp01(f.pixels[i * 4 + k]), 1e-5f) << k;
        EXPECT_EQ(out[i * 4 + 3], f.pixels[i * 4 + 3]) << "alpha passes";
    }
}

TEST_F(WBKernelTest, RampMatchesTheHostFormulaAndStaysInRange) {
    struct setting_case {
        const char* name;
        float temperature, tint;
    };
    // These cases mix both sliders and both signs, including the -100 tint limit.
    const setting_case cases[] = {
        {"warm", 60.0f, 0.0f}, {"cool", -60.0f, 0.0f}, {"green", 0.0f, -100.0f}, {"magenta warm", 35.0f, 80.0f},
        {"cool green", -90.0f, -40.0f},
    };
    // The ramp goes up to 2.0, so every setting meets inputs that must clip.
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 2.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WBKernel kernel(queue(), state_of(c.temperature, c.tint), f.source, f.destination, true, "");
        const auto out = test::run(kernel);
        for (std::size_t i = 0; i < f.count(); ++i) {
            // Each texel's own RGB goes through the host model with the mapped sliders.
            const rgb host = test::source_white_balance(test::rgb_of(f.at(i)), c.temperature * 0.008f, c.tint * 0.008f);
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(out[i * 4 + k], host[k], 2e-5f) << "texel " << i << " channel " << k;
                EXPECT_GE(out[i * 4 + k], 0.0f);
                EXPECT_LE(out[i * 4 + k], 1.0f);
            }
            EXPECT_EQ(out[i * 4 + 3], f.pixels[i * 4 + 3]);
        }
    }
}

TEST_F(WBKernelTest, SetStateReplacesTheSettingsForTheNextRun) {
    test::frame f(queue(), 1, 1, {0.5f, 0.5f, 0.5f, 1.0f});
    WBKernel kernel(queue(), State{}, f.source, f.destination, true, "");
    // The first run uses neutral settings, so half grey comes back as 0.5.
    EXPECT_NEAR(test::run(kernel)[0], 0.5f, 1e-5f);
    kernel.set_state(state_of(100.0f, 0.0f));
    // After set_state, the next run gives the same red as the warm case.
    EXPECT_NEAR(test::run(kernel)[0], 0.6095f, 2e-4f);
}

} // namespace
} // namespace korvell
