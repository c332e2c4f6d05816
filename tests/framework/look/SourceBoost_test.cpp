/*
 * Checks the SourceBoost kernel against a double-precision host model of its steps: with the
 * developer on, a per-channel sigmoid contrast curve about a midtone, a luminosity blend of the
 * curved colour onto the unchanged one, a mix between the two by the colour contrast, and a
 * sigmoid boost or cut of the YUV chroma. Every pixel then gets the exposure compensation,
 * 2^stops, and a clamp to [0, 1]. boost_state turns panel values into a State, boost_model repeats
 * the kernel's arithmetic, and the fixture runs a 64 x 4 ramp through process_textures and
 * compares each pixel with the model, alpha passing through.
 */
#include "framework/look/SourceBoost.h"

#include "core/State.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/ProfileKernelFixture.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostBlend.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvell {
namespace {

using test::rgba;
using rgb = std::array<double, 3>;

/// The developer sliders and the exposure compensation, in the panel's units.
struct boost_settings {
    // When false, the four sliders below are ignored and only the compensation applies.
    bool developer = false;
    float contrast = 0.0f;       ///< -100..100
    float midtone = 0.0f;        ///< -50..50
    float color_contrast = 100.0f; ///< 0..100
    float color_boost = 0.0f;    ///< -100..100
    float compensation = 0.0f;   ///< stops
};

// The four sliders go to input.developer, while the compensation goes to the camera exposure,
// outside the developer block.
State boost_state(const boost_settings& s) {
    State state;
    auto& developer = state.input.developer;
    developer.enabled = s.developer;
    developer.contrast.value = s.contrast;
    developer.midtone_point.value = s.midtone;
    developer.color_contrast.value = s.color_contrast;
    developer.color_boost.value = s.color_boost;
    state.input.camera.exposure.compensation = s.compensation;
    return state;
}

// The source boost's curves as written, in double precision.
double scale_of(double s) { return 2.0 / (1.0 + std::exp(-s)) - 1.0; }
// Normalised by scale_of(s) so sigmoid(1, s) = 1 and sigmoid(-1, s) = -1; for s = 5, scale_of is
// about 0.9866 and sigmoid(0.5, 5) = 0.8483 / 0.9866, about 0.8598.
double sigmoid(double x, double s) { return (2.0 / (1.0 + std::exp(-x * s)) - 1.0) / scale_of(s); }
// Solves sigmoid(x, s) = y for x: with s = 5, y = 0.8598 gives 1 / 0.9241 - 1 = 0.0821 and
// -ln(0.0821) / 5 = 0.5. It only has a value while y * scale_of(s) stays inside (-1, 1).
double inverse_sigmoid(double y, double s) { return -std::log(1.0 / (y * scale_of(s) / 2.0 + 0.5) - 1.0) / s; }

// Bends x about 0.5 + base_line, and slopes below 0.0001 leave it unchanged. With base_line 0 and
// s = 5, x = 0.6 gives t = 0.1, sigmoid 0.2482 and a result of about 0.7482.
double boost_luma(double x, double base_line, double s, bool inverse) {
    const double base = 0.5 + base_line;
    double t = x - base;
    if (std::fabs(s) >= 0.0001) t = inverse ? inverse_sigmoid(t, s) : sigmoid(t, s);
    return t + base;
}

/// The source boost's steps on the host.
rgb boost_model(rgb c, const boost_settings& s) {
    if (s.developer) {
        // The midtone's sign is flipped: midtone -20 gives base_line 0.2, so the curve turns about
        // 0.7.
        const double gain = s.contrast / 100.0, base_line = -s.midtone / 100.0;
        const double gain_color = s.color_contrast / 100.0, color_boost = s.color_boost / 100.0;
        // The sign of k picks the curve and its size the slope: contrast 50 gives k = 2.5, a
        // steepening sigmoid; contrast -60 gives k = -3, the inverse sigmoid at slope 3, which
        // flattens.
        const double k = 5.0 * gain;
        const rgb unchanged = c;
        for (double& v : c) v = std::clamp(boost_luma(v, base_line, std::fabs(k), k < 0.0), 0.0, 1.0);
        // The unchanged colour carrying the boosted one's luma.
        const auto single = [](const rgb& v) {
            return std::array<float, 3>{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
        };
        // The blend runs in float through test::blend at opacity 1, so the result carries the
        // curved colour's luma on the unchanged colour.
        const auto blended = test::blend(single(unchanged), single(c), test::blend_modes::Luminosity, 1.0f);
        const rgb colour{blended[0], blended[1], blended[2]};
        // Colour contrast 0 keeps only the luma change, 100 the full per-channel curves, and 50
        // lands halfway between them.
        for (int i = 0; i < 3; ++i) c[i] = colour[i] + (c[i] - colour[i]) * gain_color;
        // The colour goes to YUV here and comes back at the end of the block with the inverse
        // matrix.
        const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        double u = -0.14713 * c[0] - 0.28886 * c[1] + 0.436 * c[2];
        double w = 0.615 * c[0] - 0.51499 * c[1] - 0.10001 * c[2];
        // The 0.00001 offset makes colour boost 0 a slope of 0.00001, under the 0.0001 threshold,
        // so no curve runs; boost 40 gives 2.00001.
        const double cb = 5.0 * color_boost + 0.00001;
        if (std::fabs(cb) >= 0.0001) {
            if (cb >= 0.0) {
                // The chroma is doubled before the curve and halved after it, so the curve's [-1,
                // 1] span covers chroma in [-0.5, 0.5].
                u = sigmoid(2.0 * u, cb) / 2.0;
                w = sigmoid(2.0 * w, cb) / 2.0;
            } else {
                // A cut takes the inverse curve at slope -cb, with u and w passed in as they are.
                u = inverse_sigmoid(u, -cb);
                w = inverse_sigmoid(w, -cb);
            }
        }
        c = {y + 1.13983 * w, y - 0.39465 * u - 0.58060 * w, y + 2.03211 * u};
    }
    // The compensation applies whether or not the developer is on: -1.5 stops scales by about
    // 0.354 before the clamp.
    for (double& v : c) v = std::clamp(v * std::exp2(static_cast<double>(s.compensation)), 0.0, 1.0);
    return c;
}

class SourceBoostTest : public test::GpuTest {
protected:
    std::vector<float> run(SourceBoost& kernel, const std::vector<float>& pixels) const {
        // The output is prefilled with 7.0, outside [0, 1], so a texel the kernel leaves unwritten
        // fails the comparison.
        const auto output = test::filled_texture(queue(), 64, 4, 7.0f);
        kernel.process_textures(test::upload(queue(), 64, 4, pixels), output);
        return test::download(output);
    }
    std::vector<float> run(const boost_settings& s, const std::vector<float>& pixels) const {
        // The kernel is built without textures; process_textures hands it the uploaded ramp and
        // the output.
        SourceBoost kernel(queue(), boost_state(s), nullptr, nullptr, false, "");
        return run(kernel, pixels);
    }
    void expect_model(const std::vector<float>& out, const std::vector<float>& pixels, const boost_settings& s,
                      float tolerance) const {
        // The expected alpha is the input's, so the kernel must leave alpha untouched.
        test::expect_pixels(out, 64, 4, tolerance, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            const rgb v = boost_model({in[0], in[1], in[2]}, s);
            return rgba{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), in[3]};
        });
    }
};

// The ramp runs from -0.3 to 1.4, so the clamp is hit at both ends, and a plain gain must match to
// 1e-6.
TEST_F(SourceBoostTest, WithoutTheDeveloperOnlyTheCompensationAndTheClampApply) {
    const auto pixels = test::profile_ramp(-0.3f, 1.4f);
    for (const float compensation : {0.0f, 1.0f, -1.5f}) {
        SCOPED_TRACE(compensation);
        const boost_settings s{false, 0.0f, 0.0f, 100.0f, 0.0f, compensation};
        test::expect_pixels(run(s, pixels), 64, 4, 1e-6f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            const float gain = std::exp2(compensation);
            return rgba{std::clamp(in[0] * gain, 0.0f, 1.0f), std::clamp(in[1] * gain, 0.0f, 1.0f),
                        std::clamp(in[2] * gain, 0.0f, 1.0f), in[3]};
        });
    }
}

TEST_F(SourceBoostTest, TheCompensationAppliesWhateverTheExposuresOwnSwitchSays) {
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    // The exposure's own switch is turned off below, yet the expected result still scales by 2^-1.
    State state = boost_state({false, 0.0f, 0.0f, 100.0f, 0.0f, -1.0f});
    state.input.camera.exposure.enabled = false;
    SourceBoost kernel(queue(), state, nullptr, nullptr, false, "");
    expect_model(run(kernel, pixels), pixels, {false, 0.0f, 0.0f, 100.0f, 0.0f, -1.0f}, 1e-6f);
}

// Fields left out of a case take boost_settings' defaults, so colour contrast stays 100 unless
// given; 2e-4 covers the gap between the kernel's float and the model's double.
TEST_F(SourceBoostTest, DeveloperSettingsMatchTheHostModel) {
    struct boost_case {
        const char* name;
        boost_settings settings;
    };
    const boost_case cases[] = {
        {"neutral", {true}},
        {"more contrast", {true, 50.0f}},
        {"less contrast", {true, -60.0f}},
        {"more contrast about a lower midtone", {true, 40.0f, -20.0f}},
        {"less contrast about a higher midtone", {true, -30.0f, 25.0f}},
        {"contrast in the luma only", {true, 70.0f, 0.0f, 0.0f}},
        {"half the contrast in the colour", {true, 70.0f, 0.0f, 50.0f}},
        {"colour boost", {true, 0.0f, 0.0f, 100.0f, 40.0f}},
        {"colour cut", {true, 0.0f, 0.0f, 100.0f, -40.0f}},
        {"everything at once", {true, -45.0f, 10.0f, 30.0f, 80.0f, 0.5f}},
        {"the strongest curves", {true, 100.0f, -50.0f, 100.0f, -100.0f, -0.25f}},
    };
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_model(run(c.settings, pixels), pixels, c.settings, 2e-4f);
    }
}

TEST_F(SourceBoostTest, NeutralSlopesLeaveInRangeColoursAlmostAsTheyAre) {
    // Contrast 0 (slope 0) and colour boost 0 (slope 0.00001) are below the curves' threshold;
    // what remains is the clamp and the YUV round trip of the published matrices.
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    // Only the developer switch is set; every slider keeps its default.
    const auto out = run(boost_settings{true}, pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(out[i], pixels[i], 2e-4f) << i;
}

// A ramp from -2 to 50 pushes the curves far outside [0, 1] at both slider extremes; only
// finiteness and the [0, 1] range of RGB are checked, and alpha is skipped.
TEST_F(SourceBoostTest, HdrInputWithTheStrongestCurvesStaysFiniteAndInRange) {
    std::vector<float> pixels = test::profile_ramp(-2.0f, 50.0f);
    for (const float contrast : {-100.0f, 100.0f})
        for (const float color_boost : {-100.0f, 100.0f})
            for (const float midtone : {-50.0f, 50.0f}) {
                SCOPED_TRACE(testing::Message() << contrast << " " << color_boost << " " << midtone);
                const auto out = run(boost_settings{true, contrast, midtone, 60.0f, color_boost, 0.5f}, pixels);
                for (std::size_t i = 0; i < out.size(); ++i) {
                    if (i % 4 == 3) continue;
                    ASSERT_TRUE(std::isfinite(out[i])) << i;
                    ASSERT_GE(out[i], 0.0f) << i;
                    ASSERT_LE(out[i], 1.0f) << i;
                }
            }
}

// The kernel starts from default settings; after set_state its output must follow the later
// settings alone.
TEST_F(SourceBoostTest, SetStateReplacesTheSettings) {
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    const boost_settings later{true, 35.0f, 5.0f, 80.0f, 20.0f, 0.25f};
    SourceBoost kernel(queue(), boost_state({}), nullptr, nullptr, false, "");
    kernel.set_state(boost_state(later));
    expect_model(run(kernel, pixels), pixels, later, 2e-4f);
}

} // namespace
} // namespace korvell
