#include "framework/look/WBKernel.h"

#include "tests/framework/look/HostLook.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using test::rgb;

constexpr const char* suite_kernels = R"CL(
__kernel void test_white_balance_gains(__global const float2* settings, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = (float4)(white_balance_gains(settings[i].x, settings[i].y), 0.0f);
}
)CL";

class WhiteBalanceSource : public test::DeviceProgramTest<WhiteBalanceSource> {
public:
    static constexpr const char* test_kernels = suite_kernels;
};

TEST_F(WhiteBalanceSource, ArgumentTable) {
    expect_arguments("kernel_white_balance", {{"read_only image2d_t", "inTexture"},
                                              {"write_only image2d_t", "outTexture"},
                                              {"float", "temperature"},
                                              {"float", "tint"}});
}

TEST_F(WhiteBalanceSource, GainsAtTheTintLimitsAndTheNeutralPoint) {
    struct gains_case {
        const char* name;
        float temperature, tint;
        rgb expected;
        float tolerance;
    };
    const gains_case cases[] = {
        {"neutral", 0.0f, 0.0f, {1.0f, 1.0f, 1.0f}, 1e-5f},
        {"tint +0.8", 0.0f, 0.8f, {1.0425f, 0.9357f, 1.2580f}, 1e-4f},
        {"tint -0.8", 0.0f, -0.8f, {0.9505f, 1.0961f, 0.7925f}, 1e-4f},
    };
    std::vector<float> settings;
    for (const auto& c : cases) settings.insert(settings.end(), {c.temperature, c.tint});
    cl_mem in = buffer(settings.data(), settings.size() * sizeof(float));
    cl_mem out = buffer(nullptr, std::size(cases) * 4 * sizeof(float));
    run("test_white_balance_gains", std::size(cases), {{sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
    const auto gains = read<float>(out, std::size(cases) * 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const rgb host = test::white_balance_gains(cases[i].temperature, cases[i].tint);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(gains[i * 4 + k], cases[i].expected[k], cases[i].tolerance) << k;
            EXPECT_NEAR(gains[i * 4 + k], host[k], 1e-5f) << k;
        }
    }
}

class WBKernelTest : public test::GpuTest {
protected:
    /// Slider values (-100 to 100 by default).
    static State state_of(float temperature, float tint) {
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
        test::frame f(queue(), 1, 1, {0.5f, 0.5f, 0.5f, 0.75f});
        WBKernel kernel(queue(), state_of(c.slider, 0.0f), f.source, f.destination, true, "");
        const auto out = test::run(kernel);
        const rgb host = test::source_white_balance({0.5f, 0.5f, 0.5f}, c.slider * 0.008f, 0.0f);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[k], c.expected[k], 2e-4f) << k;
            EXPECT_NEAR(out[k], host[k], 1e-5f) << k;
        }
        EXPECT_EQ(out[3], 0.75f);
    }
}

TEST_F(WBKernelTest, NeutralSettingsReturnTheInputClipped) {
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
    const setting_case cases[] = {
        {"warm", 60.0f, 0.0f}, {"cool", -60.0f, 0.0f}, {"green", 0.0f, -100.0f}, {"magenta warm", 35.0f, 80.0f},
        {"cool green", -90.0f, -40.0f},
    };
    test::frame f(queue(), 64, 4, test::ramp_pixels(-0.5f, 2.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WBKernel kernel(queue(), state_of(c.temperature, c.tint), f.source, f.destination, true, "");
        const auto out = test::run(kernel);
        for (std::size_t i = 0; i < f.count(); ++i) {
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
    EXPECT_NEAR(test::run(kernel)[0], 0.5f, 1e-5f);
    kernel.set_state(state_of(100.0f, 0.0f));
    EXPECT_NEAR(test::run(kernel)[0], 0.6095f, 2e-4f);
}

} // namespace
} // namespace korvell
