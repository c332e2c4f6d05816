// "kernel_stream_transform_ext" (gpu/kernels/stream_kernels.h) and "kernel_gamma"
// (gpu/kernels/gamma_kernels.h) against the curves and LUT reads computed here.
#include "core/states/SpaceDescriptor.h"
#include "gpu/luts/CLut.h"
#include "gpu/luts/CLutCubeInput.h"
#include "gpu/runtime/Kernel.h"
#include "tests/gpu/ClutTestSupport.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvell {
namespace {

using test::download;
using test::gamma_forward;
using test::gamma_inverse;
using test::GpuTest;
using test::log_forward;
using test::log_inverse;
using test::logc_log;
using test::rec709_gamma;
using test::upload;

// Direction codes as the kernel receives them in slot 7. In the curve test, any code other than
// Forward is expected to take the inverse path. That is why None is checked against gamma inverse
// followed by log inverse.
enum : std::int32_t { Forward = 0, Inverse = 1, None = 2 };

// The host records are bound as raw bytes: they must have the kernel's layout.
static_assert(sizeof(KRVL_GammaParameters) == 28);
// These records are copied byte for byte into slots 3 and 4. If a field is added to or removed
// from either struct, its size changes and the build stops here, instead of the kernel silently
// reading shifted fields.
static_assert(sizeof(KRVL_LogParameters) == 44);

// One full set of kernel arguments. By default both curve records are zeroed, the direction is
// forward, the LUT is off, the function is on and impact is 1. A null lut makes run bind a
// one-entry placeholder cube.
struct stream_run {
    KRVL_GammaParameters gamma{};
    KRVL_LogParameters log{};
    std::int32_t direction = Forward;
    bool lut_enabled = false;
    bool function_enabled = true;
    float impact = 1.0f;
    std::shared_ptr<TextureHolder> lut;
};

class StreamTransformTest : public GpuTest {
protected:
    // Loads n-entry cube data into a texture. The check expects load_lut to return false. If it
    // does not, the failure is recorded but the texture is still returned and used.
    std::shared_ptr<TextureHolder> cube(std::size_t n, const std::vector<float>& data) {
        CLutCubeInput input(queue());
        EXPECT_FALSE(input.load_lut(data, n));
        return input.get_texture();
    }

    /// One row of texels through the kernel at the same size.
    std::vector<float> run(const std::vector<float>& pixels, const stream_run& r) {
        // Four floats make one RGBA texel, so pixels must hold whole texels; 12 floats give a 3 x
        // 1 source.
        const std::size_t width = pixels.size() / 4;
        const auto source = upload(queue(), width, 1, pixels);
        const auto destination = TextureHolder::Make(queue(), test::desc_2d(width, 1));
        // Slot 2 is bound on every run, even with the LUT disabled. The placeholder is a single
        // black entry.
        const auto lut = r.lut ? r.lut : cube(1, {0, 0, 0, 0});
        Kernel kernel(queue(), "kernel_stream_transform_ext", source, destination, true, "");
        // Slots 5 and 6 both receive the identity, and none of the expectations below include a
        // matrix step.
        const CommandEncoder::float4x4 identity(arma::fill::eye);
        // The handler captures r, lut and identity by reference. It is safe only because process()
        // runs before run returns.
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            encoder.set(lut, 2);
            encoder.set(&r.gamma, sizeof(r.gamma), 3);
            encoder.set(&r.log, sizeof(r.log), 4);
            encoder.set(identity, 5);
            encoder.set(identity, 6);
            encoder.set(&r.direction, sizeof(r.direction), 7);
            encoder.set(r.lut_enabled, 8);
            encoder.set(r.function_enabled, 9);
            encoder.set(r.impact, 10);
            return CommandEncoder::Size{};
        };
        kernel.process();
        return download(destination);
    }
};

// Twelve floats make three texels, so indices 3, 7 and 11 (0.05, 1.0 and 0.7) land in alpha. The
// rest cover negatives, the small values near the curves' toes and values above 1.
const std::vector<float> samples = {-0.2f, 0.005f, 0.01f, 0.05f, 0.18f, 0.5f, 0.9f, 1.0f, 1.5f, 3.0f, 0.3f, 0.7f};

// Rec. 709 values at fixed points: 0.01 lies on the linear segment and gives 0.045, while 0 and 1
// map to themselves. Alpha must come through unchanged.
TEST_F(StreamTransformTest, GammaCurveAtKnownPoints) {
    stream_run r;
    r.gamma = rec709_gamma();
    const auto out = run({0.01f, 1.0f, 0.0f, 0.5f}, r);
    EXPECT_NEAR(out[0], 0.045f, 1e-6f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
    EXPECT_NEAR(out[2], 0.0f, 1e-7f);
    EXPECT_EQ(out[3], 0.5f) << "alpha passes";
}

TEST_F(StreamTransformTest, CurvesInBothDirectionsMatchTheHostFormulas) {
    struct curve_case {
        const char* name;
        bool gamma, log;
        std::int32_t direction;
    };
    const curve_case cases[] = {
        {"gamma forward", true, false, Forward}, {"gamma inverse", true, false, Inverse},
        {"log forward", false, true, Forward},   {"log inverse", false, true, Inverse},
        {"log then gamma", true, true, Forward}, {"gamma inverse then log inverse", true, true, Inverse},
        {"None runs the inverse order", true, true, None},
    };
    // Each case starts from a fresh stream_run, so a curve left unset stays as its zeroed record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream_run r;
        r.direction = c.direction;
        if (c.gamma) r.gamma = rec709_gamma();
        if (c.log) r.log = logc_log();
        const auto out = run(samples, r);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            float v = samples[i];
            // The host applies forward as log then gamma, and every other direction as gamma
            // inverse then log inverse. This mirrors the order the case names give.
            if (c.direction == Forward) {
                if (c.log) v = log_forward(v, r.log);
                if (c.gamma) v = gamma_forward(v, r.gamma);
            } else {
                if (c.gamma) v = gamma_inverse(v, r.gamma);
                if (c.log) v = log_inverse(v, r.log);
            }
            // The host value at an alpha index is computed but never compared. Alpha is checked
            // against the raw sample after the loop.
            if (i % 4 == 3) continue; // alpha slot: the input's alpha is written
            // Some inputs, such as -0.2, may leave a curve's domain. When the host result is NaN,
            // the device only has to give NaN too, because EXPECT_NEAR fails on any NaN.
            if (std::isnan(v)) {
                EXPECT_TRUE(std::isnan(out[i])) << i;
                continue;
            }
            // The tolerance is 2e-5 absolute up to 1 and relative above that. For example, an
            // expected 3.0 allows 6e-5.
            EXPECT_NEAR(out[i], v, 2e-5f * std::max(1.0f, std::fabs(v))) << "sample " << samples[i];
        }
        for (std::size_t i = 3; i < samples.size(); i += 4) EXPECT_EQ(out[i], samples[i]) << "alpha";
    }
}

// The base is set equal to the log-side slope and the break is moved to 0, so inputs 0.5, 0.8 and
// 1.0 are compared against the exp2 form computed below.
TEST_F(StreamTransformTest, LogCurveWithMatchingBaseIsAPowerOfTwo) {
    stream_run r;
    r.log = logc_log();
    r.log.log2_base = r.log.log_side_slope;
    r.log.log_side_break = 0.0f;
    const auto out = run({0.5f, 0.8f, 1.0f, 1.0f}, r);
    for (std::size_t i = 0; i < 3; ++i) {
        const float x = std::array{0.5f, 0.8f, 1.0f}[i];
        EXPECT_NEAR(out[i], (std::exp2(x - r.log.log_side_offset) - r.log.lin_side_offset) / r.log.lin_side_slope, 1e-5f);
    }
}

// Forward and then inverse with both curves must give back the encoded values within 2e-5. Every
// input lies in [0.1, 1].
TEST_F(StreamTransformTest, ForwardThenInverseIsCloseToIdentity) {
    stream_run forward;
    forward.gamma = rec709_gamma();
    forward.log = logc_log();
    // The inverse run copies every field of the forward run, so only the direction differs.
    stream_run inverse = forward;
    inverse.direction = Inverse;
    const std::vector<float> encoded = {0.1f, 0.2f, 0.35f, 1.0f, 0.5f, 0.65f, 0.8f, 0.25f, 0.12f, 0.4f, 0.9f, 1.0f};
    const auto linear = run(encoded, forward);
    const auto back = run(linear, inverse);
    for (std::size_t i = 0; i < encoded.size(); ++i) EXPECT_NEAR(back[i], encoded[i], 2e-5f) << i;
}

TEST_F(StreamTransformTest, ImpactMixesWithTheClampedInput) {
    const std::vector<float> in = {-0.5f, 0.25f, 1.5f, 2.0f};
    stream_run off;
    off.function_enabled = false;
    off.impact = 1.0f;
    // With the function and the LUT both off and impact 1, the output must equal the input
    // exactly, including the out-of-range -0.5 and 1.5.
    EXPECT_EQ(run(in, off), in) << "nothing enabled, full impact: unclamped input";
    // At impact 0 the colour is the input clamped to [0, 1]: -0.5 becomes 0 and 1.5 becomes 1.
    // Alpha 2.0 is not clamped.
    off.impact = 0.0f;
    const auto none = run(in, off);
    EXPECT_EQ(none[0], 0.0f);
    EXPECT_EQ(none[1], 0.25f);
    EXPECT_EQ(none[2], 1.0f);
    EXPECT_EQ(none[3], 2.0f) << "alpha is the unclamped input's";

    // At half impact, each channel lies halfway between the clamped input and the curve of the
    // unclamped input. For -0.5 that is 0 + (gamma_forward(-0.5) - 0) * 0.5.
    stream_run half;
    half.gamma = rec709_gamma();
    half.impact = 0.5f;
    const auto mixed = run(in, half);
    const float clamped[] = {0.0f, 0.25f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        const float curve = gamma_forward(in[i], half.gamma);
        EXPECT_NEAR(mixed[i], clamped[i] + (curve - clamped[i]) * 0.5f, 1e-5f) << i;
    }
}

TEST_F(StreamTransformTest, ForwardLutReadsTheRescaledRangeAndInverseTheColour) {
    // A linear look in a 5-entry cube: trilinear reads reproduce it exactly between entries.
    stream_run r;
    r.function_enabled = false;
    r.lut_enabled = true;
    // A 5-entry cube holding test::cube_data, which the host reproduces through test::linear_look.
    r.lut = cube(5, test::cube_data(5));
    const std::vector<float> in = {-0.01f, 0.3f, 1.009f, 1.0f, 0.5f, -0.3f, 2.0f, 1.0f, 0.2f, 0.6f, 0.9f, 1.0f};
    const auto look = [](float r_, float g, float b) { return test::linear_look(r_, g, b); };
    // Forward LUT reads map [-0.01, 1.009] onto [0, 1] and clamp. For example, -0.01 gives 0,
    // 1.009 gives 1, 0.5 gives about 0.5005, and -0.3 and 2.0 clamp to 0 and 1.
    const auto rescale = [](float v) { return std::clamp((v + 0.01f) / 1.019f, 0.0f, 1.0f); };
    const auto forward = run(in, r);
    for (std::size_t t = 0; t < 3; ++t) {
        const float* c = &in[t * 4];
        const auto want = look(rescale(c[0]), rescale(c[1]), rescale(c[2]));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(forward[t * 4 + k], want[k], 2e-5f) << t << "," << k;
        EXPECT_EQ(forward[t * 4 + 3], c[3]);
    }
    // -0.01 reads the first entry, 1.009 the last.
    EXPECT_NEAR(forward[0], 0.5f * 0.0f + 0.5f * rescale(0.3f), 2e-5f);
    EXPECT_NEAR(forward[2], 0.0f + 1.0f, 1e-5f) << "1 - red at the first entry";

    // The same inputs in the inverse direction go through the look with a plain clamp to [0, 1]
    // and no rescale.
    r.direction = Inverse;
    const auto inverse = run(in, r);
    const auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    for (std::size_t t = 0; t < 3; ++t) {
        const float* c = &in[t * 4];
        const auto want = look(clamp01(c[0]), clamp01(c[1]), clamp01(c[2]));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(inverse[t * 4 + k], want[k], 2e-5f) << t << "," << k;
    }
}

// The standalone gamma kernel takes its curve, direction and impact in slots 2 to 4. The same
// source and destination serve all three runs, and each run overwrites the previous output.
TEST_F(StreamTransformTest, GammaKernelMixesByImpact) {
    const std::vector<float> in = {0.01f, 0.5f, 1.0f, 0.25f};
    const auto source = upload(queue(), 1, 1, in);
    const auto destination = TextureHolder::Make(queue(), test::desc_2d(1, 1));
    const KRVL_GammaParameters gamma = rec709_gamma();
    // Full forward, full inverse and a quarter-strength forward. At impact 0.25, an input of 0.5
    // is expected at 0.5 + (curve - 0.5) * 0.25.
    for (const auto& [direction, impact] : {std::pair{Forward, 1.0f}, std::pair{Inverse, 1.0f}, std::pair{Forward, 0.25f}}) {
        SCOPED_TRACE(std::to_string(direction) + " impact " + std::to_string(impact));
        Kernel kernel(queue(), "kernel_gamma", source, destination, true, "");
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            encoder.set(&gamma, sizeof(gamma), 2);
            encoder.set(direction, 3);
            encoder.set(impact, 4);
            return CommandEncoder::Size{};
        };
        kernel.process();
        const auto out = download(destination);
        for (std::size_t k = 0; k < 3; ++k) {
            const float curve = direction == Forward ? gamma_forward(in[k], gamma) : gamma_inverse(in[k], gamma);
            EXPECT_NEAR(out[k], in[k] + (curve - in[k]) * impact, 1e-5f) << k;
        }
        // Alpha is 0.25 on every run, whatever the direction or impact.
        EXPECT_EQ(out[3], 0.25f);
    }
}

} // namespace
} // namespace korvell
