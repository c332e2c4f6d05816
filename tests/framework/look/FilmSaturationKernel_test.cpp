/*
 * Checks the film saturation kernel on the GPU against host formulas. Each test sets the print
 * saturation slider in a State, builds a FilmSaturationKernel over a test frame's source and
 * destination textures, runs it and compares the RGBA floats it returns, four per texel. The
 * fixture's run helper builds a new kernel on every call, so one frame can be reused across
 * several slider values. The cases cover in-range colours, out-of-range colours, a 37-pixel width
 * whose rows end part way through a work item, agreement between the two storages and replacing
 * the state on a kernel that already exists.
 */
#include "framework/look/FilmSaturationKernel.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/gpu/LaneTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

class FilmSaturationKernelTest : public test::GpuTest {
protected:
    /// `slider`: print saturation 0 to 100.
    std::vector<float> run(float slider, test::frame& f) {
        // A new State on each call, so only the saturation slider differs from the defaults.
        State state;
        state.print_options.saturation.value = slider;
        // Built again on every call, so no slider value carries over from one run to the next.
        FilmSaturationKernel kernel(queue(), state, f.source, f.destination, true, "");
        return test::run(kernel);
    }
};

TEST_F(FilmSaturationKernelTest, SaturationLevels) {
    // In range, a colour keeps saturation^2 of its distance from its Rec.601 grey; alpha is 1.
    struct level_case {
        const char* name;
        float slider, kept;
    };
    // The kept share is (slider / 100) squared, so a slider of 50 gives 0.5 * 0.5 = 0.25 and a
    // slider of 0 collapses every colour to its grey.
    const level_case cases[] = {{"full", 100, 1.0f}, {"none", 0, 0.0f}, {"half", 50, 0.25f}};
    // A 64 by 4 ramp from 0 to 1, so every channel lies in the range where no clipping applies.
    test::frame f(queue(), 64, 4, test::ramp_pixels(0.0f, 1.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(c.slider, f);
        for (std::size_t i = 0; i < f.count(); ++i) {
            const test::rgba in = f.at(i);
            // For pure red this grey is 0.299; at kept 0.25 red becomes 0.299 + 0.701 * 0.25,
            // about 0.474.
            const float grey = test::lum3(in[0], in[1], in[2]);
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(out[i * 4 + k], grey + (in[k] - grey) * c.kept, 1e-5f) << "texel " << i << " channel " << k;
            // Alpha is compared exactly, not within the tolerance used for colour.
            EXPECT_EQ(out[i * 4 + 3], 1.0f);
        }
    }
}

TEST_F(FilmSaturationKernelTest, OutOfRangeColoursMatchTheHostFormula) {
    // Ramp values from -0.5 to 2 go beyond [0, 1], so the host formula's clipping comes into play.
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 2.0f));
    for (const float slider : {100.0f, 70.0f, 0.0f}) {
        SCOPED_TRACE(slider);
        test::expect_frame(run(slider, f), f, 1e-5f,
                           [&](std::size_t i) { return test::saturation(f.at(i), 0.0f, slider / 100.0f); });
    }
    // Full saturation returns the input clipped.
    const auto out = run(100.0f, f);
    // At slider 100 the kept share is 1, so the only change left is the clip to [0, 1].
    for (std::size_t i = 0; i < f.count(); ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i * 4 + k], test::clamp01(f.pixels[i * 4 + k]), 1e-5f);
}

TEST_F(FilmSaturationKernelTest, RowsEndingInPartOfAWorkItemMatchTheHostFormula) {
    // Random pixels with seed 4, so every run of the test uses the same frame.
    test::frame f(queue(), 37, 5, test::random_pixels(37 * 5, -0.5f, 2.0f, 4));
    test::expect_frame(run(60.0f, f), f, 1e-5f, [&](std::size_t i) { return test::saturation(f.at(i), 0.0f, 0.6f); });
}

TEST_F(FilmSaturationKernelTest, SixteenLanesGiveTheOneLanePixels) {
    State state;
    state.print_options.saturation.value = 60.0f;
    // The same kernel, state and seeded frame are run in both storages, and the greatest per-value
    // difference between the two outputs is compared.
    const auto results = test::run_in_both_storages(
        queue(), 37, 5, test::random_pixels(37 * 5, -0.5f, 2.0f, 4),
        [&](const void* q, const auto& source, const auto& destination) {
            return std::make_shared<FilmSaturationKernel>(q, state, source, destination, true, "");
        });
    EXPECT_LE(results.max_difference(), 1e-6f);
    // Records the measured difference in the test report even when the test passes.
    RecordProperty("max_difference", std::to_string(results.max_difference()));
}

TEST_F(FilmSaturationKernelTest, SetStateReplacesTheSettingsForTheNextRun) {
    // One opaque pure red texel, so the first output value is red alone.
    test::frame f(queue(), 1, 1, {1.0f, 0.0f, 0.0f, 1.0f});
    FilmSaturationKernel kernel(queue(), State{}, f.source, f.destination, true, "");
    // With the default state, red stays at 1, as full saturation does.
    EXPECT_NEAR(test::run(kernel)[0], 1.0f, 1e-6f);
    State state;
    state.print_options.saturation.value = 0.0f;
    kernel.set_state(state);
    // With slider 0 after set_state, red falls to its grey: 0.299 * 1 + 0 + 0 = 0.299.
    EXPECT_NEAR(test::run(kernel)[0], 0.299f, 1e-6f);
}

} // namespace
} // namespace korvell
