/*
 * Checks the film expand kernel, which stretches colours between a black point and a white point,
 * against the host formula test::expand. expand_settings turns percent points, an impact and a
 * blend mode into both a State and the host arguments; only blacks and whites are divided by 100.
 * Each run builds a new kernel, except in the last test, where one kernel is reused through
 * set_state. The cases cover the default clip, a grid of settings and modes, equal points, how
 * impact scales, and state replacement.
 */
#include "framework/look/FilmExpandKernel.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using namespace test::blend_modes;

/// Black and white points in percent.
struct expand_settings {
    // Impact is a fraction from 0 to 1, not a percent; mode takes values from test::blend_modes.
    float blacks = 0.0f, whites = 100.0f, impact = 1.0f;
    int mode = Normal;

    State state() const {
        State state;
        state.expand.blacks.value = blacks;
        state.expand.whites.value = whites;
        // Impact and mode sit under expand.value, unlike the two points.
        state.expand.value.impact = impact;
        state.expand.value.mode = mode;
        return state;
    }
    test::rgba host(const test::rgba& c) const {
        return test::expand(c, blacks / 100.0f, whites / 100.0f, impact, mode);
    }
};

class FilmExpandKernelTest : public test::GpuTest {
protected:
    std::vector<float> run(const expand_settings& settings, test::frame& f) {
        FilmExpandKernel kernel(queue(), settings.state(), f.source, f.destination, true, "");
        return test::run(kernel);
    }
};

// With black at 0 and white at 100, every colour channel equals its input clamped to [0, 1], and
// alpha passes through exactly.
TEST_F(FilmExpandKernelTest, DefaultsReturnTheInputClipped) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 1.5f));
    const auto out = run({}, f);
    for (std::size_t i = 0; i < f.count(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 4 + k], test::clamp01(f.pixels[i * 4 + k]), 1e-6f) << i;
        EXPECT_EQ(out[i * 4 + 3], f.pixels[i * 4 + 3]) << "alpha passes";
    }
}

TEST_F(FilmExpandKernelTest, RampMatchesTheHostFormula) {
    struct setting_case {
        const char* name;
        expand_settings settings;
    };
    const setting_case cases[] = {
        {"lowest black, highest white", {-20, 120, 1, Normal}},
        {"highest black, highest white", {30, 120, 1, Normal}},
        {"lowest black, lowest white", {-20, 30, 1, Normal}},
        {"equal points", {30, 30, 1, Normal}},
        {"half impact", {10, 80, 0.5f, Normal}},
        {"luminosity", {10, 80, 1, Luminosity}},
        {"colour, equal points", {30, 30, 0.7f, Color}},
    };
    // A 64 x 4 ramp from -0.5 to 1.5 reaches past both points.
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 1.5f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_frame(run(c.settings, f), f, 1e-5f, [&](std::size_t i) { return c.settings.host(f.at(i)); });
    }
}

// The texels are (0.1, 0.29, 0.3), (0.3, 0.31, 0.9), (-0.2, 2.0, 0.299), a grey of 0.5 and black.
// At the point 0.3 itself the result is white: 0.3 gives 1, while 0.29 and 0.299 give 0.
TEST_F(FilmExpandKernelTest, EqualPointsStretchToAStepAtTheBlackPoint) {
    // (c - 0.3) / 0 has no value; its limit is black below the point and white from it up.
    test::frame f(queue(), 5, 1, {0.1f,   0.29f, 0.3f, 1,    0.3f, 0.31f, 0.9f, 0.5f, -0.2f, 2.0f,
                                  0.299f, 1,     0.5f, 0.5f, 0.5f, 1,     0,    0,    0,     0.2f});
    const auto out = run({30, 30, 1, Normal}, f);
    // For example, texel 2 maps -0.2 to 0, 2.0 to 1 and 0.299 to 0.
    const float expected[5][3] = {{0, 0, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(out[i * 4 + k], expected[i][k], 1e-6f) << "texel " << i << " channel " << k;
}

// Worked value: (0.35 - 0.2) / 0.6 = 0.25. Half impact moves the colour 0.25 = 0.5 × 0.5 of the
// way there, giving 0.325.
TEST_F(FilmExpandKernelTest, NormalImpactWorksTwice) {
    // Black 20 %, white 80 %: 0.35 stretches to 0.25; impact 0.5 moves it a quarter of the way.
    test::frame f(queue(), 1, 1, {0.35f, 0.35f, 0.35f, 1.0f});
    const auto out = run({20, 80, 0.5f, Normal}, f);
    EXPECT_NEAR(out[0], 0.35f + (0.25f - 0.35f) * 0.25f, 1e-6f);
}

// Grey 0.5 is the midpoint of 25..75 and of 30..70, so it stays at 0.5. Under 40..90 it maps to
// (0.5 - 0.4) / 0.5 = 0.2.
TEST_F(FilmExpandKernelTest, SetStateReplacesTheSettingsForTheNextRun) {
    test::frame f(queue(), 1, 1, {0.5f, 0.5f, 0.5f, 1.0f});
    FilmExpandKernel kernel(queue(), State{}, f.source, f.destination, true, "");
    EXPECT_NEAR(test::run(kernel)[0], 0.5f, 1e-6f);
    kernel.set_state(expand_settings{25, 75}.state());
    EXPECT_NEAR(test::run(kernel)[0], 0.5f, 1e-6f);
    kernel.set_state(expand_settings{30, 70}.state());
    EXPECT_NEAR(test::run(kernel)[0], 0.5f, 1e-6f);
    kernel.set_state(expand_settings{40, 90}.state());
    EXPECT_NEAR(test::run(kernel)[0], 0.2f, 1e-6f);
}

} // namespace
} // namespace korvell
