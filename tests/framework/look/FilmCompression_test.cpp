/*
 * Checks the film compression kernel against hand-worked values and against the host formula
 * test::film_compression. compression_settings holds the four sliders in percent and turns them
 * into two things: a State for the kernel, and the fractional arguments for the host formula.
 * FilmCompressionTest::run builds a fresh kernel over a frame's source and destination for each
 * call and returns the floats it read back. The cases cover fixed points, a ramp under several
 * settings, negative components, zero impact, and the kernel keeping its own State until set_state
 * is called.
 */
#include "framework/look/FilmCompression.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

/// Slider values of the film compression record; the defaults are impact 60, white point 100,
/// range 30, colour density 50.
struct compression_settings {
    float impact = 60.0f, white_point = 100.0f, range = 30.0f, color_density = 50.0f;

    // Sets only the film compression record; every other part of the State keeps its default.
    State state() const {
        State state;
        state.film_compression.impact.value = impact;
        state.film_compression.white_point.value = white_point;
        state.film_compression.range.value = range;
        state.film_compression.color_density.value = color_density;
        return state;
    }
    // Each slider is divided by 100, and range is also multiplied by 0.9, so the defaults give
    // impact 0.6, range 0.27, white point 1 and density 0.5. The host argument order is impact,
    // range, white point, density, which differs from the field order.
    test::rgba host(const test::rgba& c) const {
        return test::film_compression(c, impact / 100.0f, range / 100.0f * 0.9f, white_point / 100.0f,
                                      color_density / 100.0f);
    }
};

class FilmCompressionTest : public test::GpuTest {
protected:
    // A new kernel for every call, so settings from one case never carry into the next.
    std::vector<float> run(const compression_settings& settings, test::frame& f) {
        FilmCompression kernel(queue(), settings.state(), f.source, f.destination, true, "");
        return test::run(kernel);
    }
};

TEST_F(FilmCompressionTest, WorkedPoints) {
    // White at the default range gets the highlight weight 0.537, opacity 0.5559: with the white
    // point at 120 % its compressed colour is 1 / 1.2, so it comes out 1 - 0.5559 (1 - 1 / 1.2).
    struct point_case {
        const char* name;
        compression_settings settings;
        test::rgba in, expected;
        float tolerance;
    };
    // Worked value: 1 - 1 / 1.2 = 0.1667, times 0.5559 gives 0.0927, so white comes out at about
    // 0.9073.
    const float white = 1.0f - 0.5559f * (1.0f - 1.0f / 1.2f);
    const point_case cases[] = {
        {"black keeps its colour, alpha 1", {}, {0, 0, 0, 0.3f}, {0, 0, 0, 1}, 1e-6f},
        {"white at white point 120", {60, 120, 30, 50}, {1, 1, 1, 1}, {white, white, white, 1}, 2e-4f},
        {"white at white point 100 stays white", {}, {1, 1, 1, 0.5f}, {1, 1, 1, 1}, 1e-5f},
    };
    // Each case is checked twice: against its hand value with its own tolerance, and against the
    // host formula at 1e-5. The black and white cases feed in alpha 0.3 and 0.5 and expect alpha
    // 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::frame f(queue(), 1, 1, {c.in[0], c.in[1], c.in[2], c.in[3]});
        const auto out = run(c.settings, f);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], c.tolerance) << k;
        const test::rgba host = c.settings.host(c.in);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(out[k], host[k], 1e-5f) << k;
    }
}

// A bright, warm texel at the defaults: every colour channel must come out below its input and
// match the host.
TEST_F(FilmCompressionTest, HighlightIsPressedDown) {
    test::frame f(queue(), 1, 1, {0.95f, 0.9f, 0.8f, 1.0f});
    const auto out = run({}, f);
    const test::rgba host = compression_settings{}.host(f.at(0));
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(out[k], host[k], 1e-5f) << k;
        EXPECT_LT(out[k], f.pixels[k]) << k;
    }
}

TEST_F(FilmCompressionTest, RampMatchesTheHostFormula) {
    struct setting_case {
        const char* name;
        compression_settings settings;
    };
    const setting_case cases[] = {
        {"defaults", {}},
        {"full impact, wide range", {100, 100, 100, 50}},
        {"luminosity only", {80, 90, 50, 0}},
        {"colour whole", {80, 110, 20, 100}},
        {"no impact", {0, 100, 30, 50}},
        {"white point 0 from a preset", {60, 0, 30, 50}},
    };
    // A 64 x 4 ramp from -0.5 to 2.0 reaches below black and above white; every case reuses the
    // same frame, and each run rewrites the destination.
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 2.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_frame(run(c.settings, f), f, 2e-5f, [&](std::size_t i) { return c.settings.host(f.at(i)); });
    }
}

// The three texels are: one negative channel, all channels negative, and an over-bright texel with
// a negative green.
TEST_F(FilmCompressionTest, NegativeComponentsStayFinite) {
    // rgb^(3.5 tone) has no real value for a negative component: its base counts as 0.
    test::frame f(queue(), 3, 1, {-0.3f, 0.5f, 0.9f, 1.0f, -0.5f, -0.5f, -0.5f, 1.0f, 3.0f, -0.2f, 0.1f, 1.0f});
    // Range 60 reaches the host as 0.54.
    const compression_settings settings{100, 100, 60, 50};
    test::expect_frame(run(settings, f), f, 2e-5f, [&](std::size_t i) { return settings.host(f.at(i)); });
}

// At impact 0, a ramp inside 0..1 keeps its colour within 1e-5, while alpha is set to exactly 1.
TEST_F(FilmCompressionTest, NoImpactChangesOnlyColoursOutsideTheRangeAndAlpha) {
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.0f, 1.0f));
    const auto out = run({0, 100, 30, 50}, f);
    for (std::size_t i = 0; i < f.count(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 4 + k], f.pixels[i * 4 + k], 1e-5f) << i;
        EXPECT_EQ(out[i * 4 + 3], 1.0f);
    }
}

// The kernel copies the State at construction, so the edit below does not reach it until
// set_state.
TEST_F(FilmCompressionTest, KeepsOnlyItsRecordUntilSetState) {
    test::frame f(queue(), 1, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    State state = compression_settings{60, 120, 30, 50}.state();
    FilmCompression kernel(queue(), state, f.source, f.destination, true, "");
    state.film_compression.white_point.value = 100.0f; // the kernel holds its own copy
    const float compressed = test::run(kernel)[0];
    // With the white point still at 120, white compresses to about 0.907 (worked above), which is
    // under 0.95.
    EXPECT_LT(compressed, 0.95f);
    kernel.set_state(state);
    // After set_state with the white point at 100, white passes through at 1.
    EXPECT_NEAR(test::run(kernel)[0], 1.0f, 1e-5f);
}

} // namespace
} // namespace korvell
