// The scan grain as a whole: grain statistics, what stays put, the softening step and the
// texture cases. Its kernel function is checked against a host model in
// GrainKernelSources_test.cpp.
#include "framework/look/ScanGrainKernel.h"

#include "framework/look/GrainSettings.h"
#include "tests/framework/look/HostGrain.h"
#include "tests/framework/look/LookKernelTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvell {
namespace {

using test::GpuTest;

// Fixture with nothing of its own; each test builds its kernels on the GpuTest queue() and reads
// them back through the test helpers.
class ScanGrainKernelTest : public GpuTest {};

// A flat 0.5 grey is run at amounts 0, 50 and 100: each channel's mean must stay within 0.01 of
// 0.5, and its spread must exceed 1.5 times the previous amount's spread, so the spread grows at
// each step. Because the first bound is 0, even amount 0 must leave some spread.
TEST_F(ScanGrainKernelTest, GreyKeepsItsMeanAndGrainGrowsWithAmount) {
    constexpr std::size_t width = 96, height = 64;
    test::frame f(queue(), width, height, std::vector<float>(width * height * 4, 0.5f));
    double last_spread = 0.0;
    for (const float amount : {0.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(amount);
        State state;
        state.grain_options.type = 1;
        state.grain_options.amount.value = amount;
        ScanGrainKernel grain(queue(), state, f.source, f.destination, true, "");
        const auto out = test::run(grain);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto [mean, spread] = test::channel_moments(out, k);
            EXPECT_NEAR(mean, 0.5, 0.01) << k;
            EXPECT_GT(spread, last_spread * 1.5) << k;
        }
        // The next amount's bound comes from the green channel alone, after all three channels
        // were checked against the previous one.
        last_spread = test::channel_moments(out, 1).second;
    }
    // After the loop last_spread holds amount 100's green spread, so this puts an absolute floor
    // under the strongest grain.
    EXPECT_GT(last_spread, 0.005);
}

TEST_F(ScanGrainKernelTest, ConsecutiveFramesDifferBlackStaysAndAlphaIsOne) {
    constexpr std::size_t width = 40, height = 24;
    // Black on the left, grey on the right, half transparent.
    std::vector<float> pixels;
    for (std::size_t i = 0; i < width * height; ++i) {
        const float v = i % width < width / 2 ? 0.0f : 0.5f;
        pixels.insert(pixels.end(), {v, v, v, 0.5f});
    }
    test::frame f(queue(), width, height, pixels);
    // A default State, so any grain the kernel adds comes from its defaults.
    ScanGrainKernel grain(queue(), State{}, f.source, f.destination, true, "");
    const auto first = test::run(grain);
    // The same kernel runs twice on the same input, and the two frames must differ, so the grain
    // changes from one call to the next.
    const auto second = test::run(grain);
    EXPECT_NE(first, second);
    for (std::size_t i = 0; i < width * height; ++i) {
        // Alpha comes in at 0.5 and must come out as exactly 1 for every pixel.
        ASSERT_EQ(first[i * 4 + 3], 1.0f);
        // Overlay over black is black but for the highlight bell's tail (exp(-12.5)) over grain
        // below 0.
        if (i % width < width / 2) {
            // Only the red channel of the black half is checked, to 1e-6, which leaves room for
            // the bell's tail named above.
            ASSERT_NEAR(first[i * 4], 0.0f, 1e-6f);
        }
    }
}

// type goes to resolution_type and resolution to resolution_factor; in_place passes the source
// texture as the destination, and the destination size is the size the output must have.
struct texture_case {
    const char* name;
    int type;
    float resolution;
    bool in_place;
    std::size_t destination_width, destination_height;
};

// Each case runs a uniform 0.5 grey 48 x 32 source: the output must have the destination's size,
// be finite, and hold RGB within 0.2 of 0.5 and alpha within 0.2 of 1. For the 70 x 45 and 1 x 1
// destinations every texel is checked, not only those the source's size would cover.
TEST_F(ScanGrainKernelTest, SofteningAndTextureCases) {
    constexpr std::size_t width = 48, height = 32;
    const texture_case cases[] = {
        {"optical, separate", 0, 0.0f, false, width, height},
        {"optical, in place", 0, 0.0f, true, width, height},
        {"fast blur, in place", 1, 0.0f, true, width, height},
        {"no softening, in place", 0, 100.0f, true, width, height},
        {"larger destination", 0, 75.0f, false, 70, 45},
        {"one pixel", 1, 75.0f, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.grain_options.resolution_type = c.type;
        state.grain_options.resolution_factor.value = c.resolution;
        const auto source = test::upload(queue(), width, height, std::vector<float>(width * height * 4, 0.5f));
        // In place, source and destination are the same texture, so the kernel reads what it also
        // writes.
        const auto destination =
            c.in_place ? source
                       : test::filled_texture(queue(), static_cast<int>(c.destination_width),
                                              static_cast<int>(c.destination_height), test::frame::sentinel);
        ScanGrainKernel grain(queue(), state, source, destination, true, "");
        const auto out = test::run(grain);
        ASSERT_EQ(out.size(), c.destination_width * c.destination_height * 4);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i])) << i;
            ASSERT_NEAR(out[i], i % 4 == 3 ? 1.0f : 0.5f, 0.2f) << i;
        }
    }
}

// One kernel gets no source and one gets no destination; neither may write, so the destination
// must still hold the sentinel fill test::frame gave it.
TEST_F(ScanGrainKernelTest, WithoutBothTexturesNothingIsWritten) {
    test::frame f(queue(), 8, 4, std::vector<float>(8 * 4 * 4, 0.5f));
    ScanGrainKernel(queue(), State{}, nullptr, f.destination, true, "").process();
    ScanGrainKernel(queue(), State{}, f.source, nullptr, true, "").process();
    EXPECT_EQ(test::download(f.destination), std::vector<float>(8 * 4 * 4, test::frame::sentinel));
}

// The generator options follow the state: colour 0.5 by default and 1 once is_colored is false,
// and the cluster size is taken over. get_canvas_size must not report the state's {10, 10}; it
// gives {5200, 3100}, while get_state returns the new state.
TEST_F(ScanGrainKernelTest, StateUpdatesRecomputeTheOptionsAndKeepTheCanvas) {
    State state;
    ScanGrainKernel grain(queue(), state, nullptr, nullptr, true, "");
    EXPECT_FLOAT_EQ(grain.get_generator_options().color, 0.5f);
    state.grain_options.is_colored = false;
    state.grain_options.cluster_size = 3.0f;
    state.grain_options.canvas_size = {10.0f, 10.0f};
    grain.set_state(state);
    EXPECT_FLOAT_EQ(grain.get_generator_options().color, 1.0f);
    EXPECT_FLOAT_EQ(grain.get_generator_options().cluster_size, 3.0f);
    EXPECT_EQ(grain.get_canvas_size(), (states::Grain::Canvas{5200.0f, 3100.0f}));
    EXPECT_EQ(grain.get_state().grain_options.cluster_size, 3.0f);
}

} // namespace
} // namespace korvell
