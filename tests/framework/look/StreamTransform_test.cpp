/*
 * Tests the StreamTransform kernel, which moves colours through a SpaceDescriptor's gamma and log
 * curves and its forward and inverse 3D LUTs, in a given direction and mixed with the input by an
 * impact. The helpers build spaces with curves or LUT parts, and known LUT pairs (a linear colour
 * mix and a per-channel curve) whose host inverses are exact. transform runs one pass into a 64 x
 * 4 texture prefilled with 7.0, and round_trip feeds an inverse pass into a forward one. The
 * expected values come from the test host curves (gamma_inverse, log_forward and the like), from
 * the input itself, or from the LUT pair's mix.
 */
#include "framework/look/StreamTransform.h"

#include "core/states/SpaceDescriptor.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/ProfileKernelFixture.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace korvell {
namespace {

using test::lut_part;
using test::rgba;

// The kernel takes its direction as a plain int; none is passed as 2.
enum : int { forward = 0, inverse = 1, none = 2 };

// The forward direction reads its LUT at (c + 0.01) / 1.019: its entries cover -0.01..1.009.
constexpr float forward_low = -0.01f, forward_high = 1.009f;

/// A colour mix that keeps [0, 1]^3 inside itself, and its inverse: a linear LUT pair, which
/// trilinear reads reproduce exactly.
constexpr double mixing[3][3] = {{0.7, 0.2, 0.1}, {0.1, 0.8, 0.1}, {0.05, 0.15, 0.8}};

// Row-major matrix times column vector, worked in double and rounded to float.
std::array<float, 3> apply(const double m[3][3], float r, float g, float b) {
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(m[i][0] * r + m[i][1] * g + m[i][2] * b);
    return out;
}

// Every row sums to 1, so a grey (v, v, v) maps to itself; pure red (1, 0, 0) maps to (0.7, 0.1,
// 0.05).
std::array<float, 3> mix_colour(float r, float g, float b) { return apply(mixing, r, g, b); }

// The inverse is built once, as the transposed cofactors over the determinant; for mixing the
// determinant works out to 0.4375 - 0.015 - 0.0025 = 0.42.
std::array<float, 3> unmix_colour(float r, float g, float b) {
    static const auto inverse_matrix = [] {
        const auto& m = mixing;
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        std::array<std::array<double, 3>, 3> inv{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // The cyclic row and column indices give each cofactor its sign without a separate
                // factor, and writing it at [i][j] transposes it.
                const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
                inv[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
            }
        return inv;
    }();
    // Copied into a plain array so the same apply serves both directions.
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = inverse_matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    return apply(m, r, g, b);
}

/// A gently curved LUT pair, per channel: x -> 0.8 x + 0.2 x^2 and its inverse.
float curve(float x) { return 0.8f * x + 0.2f * x * x; }
// The positive root of 0.2 x^2 + 0.8 x = y: y = 1 gives (1.2 - 0.8) / 0.4 = 1, matching curve(1) =
// 1, and y = 0 gives 0.
float uncurve(float y) { return (std::sqrt(0.64f + 0.8f * y) - 0.8f) / 0.4f; }

// Only the id and name are set; the curves and LUTs keep their defaults.
SpaceDescriptor named(const std::string& id) {
    SpaceDescriptor space;
    space.id = id; // the LUT cache tells spaces apart by id (and curves), not by LUT data
    space.name = id;
    return space;
}

// The transfer part is marked non-identity so the curves are used; each curve is added only when
// asked for.
SpaceDescriptor with_curves(const std::string& id, bool gamma, bool log) {
    SpaceDescriptor space = named(id);
    space.transform_func.is_identity = 0;
    if (gamma) space.transform_func.cs_params.gamma = test::rec709_gamma();
    if (log) space.transform_func.cs_params.log = test::logc_log();
    return space;
}

// The LUT part is marked non-identity; each direction gets its own parameters, each with its own
// enabled flag.
SpaceDescriptor with_luts(const std::string& id, const KRVL_LutParameters& forward_lut,
                          const KRVL_LutParameters& inverse_lut) {
    SpaceDescriptor space = named(id);
    space.transform_lut.is_identity = 0;
    space.transform_lut.forward = forward_lut;
    space.transform_lut.inverse = inverse_lut;
    return space;
}

// Takes a copy, so the caller's part keeps its enabled flag.
KRVL_LutParameters disabled(KRVL_LutParameters part) {
    part.enabled = 0;
    return part;
}

class StreamTransformKernelTest : public test::GpuTest {
protected:
    // The kernel gets no textures at construction; process_textures supplies the source and an
    // output prefilled with 7.0, so unwritten texels show.
    std::shared_ptr<TextureHolder> transform(const std::shared_ptr<TextureHolder>& source, const SpaceDescriptor& space,
                                             int direction, float impact = 1.0f) const {
        const auto output = test::filled_texture(queue(), 64, 4, 7.0f);
        StreamTransform kernel(queue(), nullptr, nullptr, space, direction, impact, false, "");
        kernel.process_textures(source, output);
        return output;
    }
    std::vector<float> run(const std::vector<float>& pixels, const SpaceDescriptor& space, int direction,
                           float impact = 1.0f) const {
        return test::download(transform(test::upload(queue(), 64, 4, pixels), space, direction, impact));
    }
    /// Inverse, then forward: the order of the chain's input and output transforms.
    std::vector<float> round_trip(const std::vector<float>& pixels, const SpaceDescriptor& space) const {
        // The inverse pass's output texture is the forward pass's source, with no download between
        // them.
        return test::download(transform(transform(test::upload(queue(), 64, 4, pixels), space, inverse), space, forward));
    }
};

// Full impact with the default space must give exact equality even on input from -0.5 to 3.0, so
// no direction clamps or rounds.
TEST_F(StreamTransformKernelTest, TheDefaultColourSpaceCopiesAtFullImpact) {
    const auto pixels = test::profile_ramp(-0.5f, 3.0f);
    for (const int direction : {forward, inverse, none}) {
        SCOPED_TRACE(direction);
        EXPECT_EQ(run(pixels, SpaceDescriptor{}, direction), pixels);
    }
}

TEST_F(StreamTransformKernelTest, OnlyTheTransformThatChangesNothingPassesThrough) {
    // A chain leaves such a step out (Kernel::passes_through).
    const KRVL_LutParameters lut{1, 17, 3};
    struct through_case {
        const char* name;
        SpaceDescriptor space;
        int direction;
        float impact;
        bool passes;
    };
    // The default space passes only at impact 1. The last two cases share one space whose only
    // enabled LUT is the forward one: it runs forward, so it is a step, and inverse passes
    // through.
    const through_case cases[] = {
        {"default space, inverse", SpaceDescriptor{}, inverse, 1.0f, true},
        {"default space, forward", SpaceDescriptor{}, forward, 1.0f, true},
        {"default space, part impact", SpaceDescriptor{}, inverse, 0.5f, false},
        {"curves", with_curves("through_curves", true, false), inverse, 1.0f, false},
        {"a LUT for the direction", with_luts("through_luts", lut, disabled(lut)), forward, 1.0f, false},
        {"a LUT only for the other direction", with_luts("through_luts", lut, disabled(lut)), inverse, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // passes_through is asked of a kernel that never processes and has no textures.
        const StreamTransform kernel(queue(), nullptr, nullptr, c.space, c.direction, c.impact, false, "");
        EXPECT_EQ(kernel.passes_through(), c.passes);
    }
}

/// Every pixel reads only itself: in place on one buffer texture a transform gives what it gives
/// into another, and the default colour space leaves the texture as it is; images are never run
/// in place.
TEST_F(StreamTransformKernelTest, InPlaceOnOneTextureGivesWhatTwoTexturesGive) {
    // Each space runs in both directions; the in-place result must equal the two-texture result
    // exactly.
    const auto pixels = test::profile_ramp(-0.5f, 3.0f);
    for (const auto& [name, space] : {std::pair{"default", SpaceDescriptor{}},
                                      std::pair{"gamma and log curves", with_curves("in_place_curves", true, true)}}) {
        for (const int direction : {forward, inverse}) {
            SCOPED_TRACE(std::string(name) + (direction == forward ? " forward" : " inverse"));
            const auto one = test::upload(queue(), 64, 4, pixels);
            StreamTransform transform(queue(), nullptr, nullptr, space, direction, 1.0f, false, "");
            // The comparison runs only when test::process_in_place reports that the transform ran
            // in place.
            if (test::process_in_place(transform, one)) {
                EXPECT_EQ(test::download(one), run(pixels, space, direction));
            }
        }
    }
}

// Inverse runs gamma then log, forward runs log then gamma, and direction none takes the inverse
// order; each case's host function repeats that order per channel.
TEST_F(StreamTransformKernelTest, CurvesRunInTheDirectionsOrder) {
    struct curve_case {
        const char* name;
        SpaceDescriptor space;
        int direction;
        std::function<float(float)> expected;
    };
    const auto gamma = test::rec709_gamma();
    const auto log = test::logc_log();
    const curve_case cases[] = {
        {"gamma inverse", with_curves("test_gamma", true, false), inverse,
         [&](float x) { return test::gamma_inverse(x, gamma); }},
        {"gamma forward", with_curves("test_gamma", true, false), forward,
         [&](float x) { return test::gamma_forward(x, gamma); }},
        {"log inverse", with_curves("test_log", false, true), inverse, [&](float x) { return test::log_inverse(x, log); }},
        {"log forward", with_curves("test_log", false, true), forward, [&](float x) { return test::log_forward(x, log); }},
        {"gamma inverse, then log inverse", with_curves("test_log_gamma", true, true), inverse,
         [&](float x) { return test::log_inverse(test::gamma_inverse(x, gamma), log); }},
        {"log forward, then gamma forward", with_curves("test_log_gamma", true, true), forward,
         [&](float x) { return test::gamma_forward(test::log_forward(x, log), gamma); }},
        {"no direction takes the inverse order", with_curves("test_log_gamma", true, true), none,
         [&](float x) { return test::log_inverse(test::gamma_inverse(x, gamma), log); }},
    };
    const auto pixels = test::profile_ramp(0.02f, 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_pixels(run(pixels, c.space, c.direction), 64, 4, 5e-5f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            return rgba{c.expected(in[0]), c.expected(in[1]), c.expected(in[2]), in[3]};
        });
    }
}

// Impact 0.3 mixes with the input clamped to [0, 1], while the curve itself takes the unclamped
// input: for 1.5, the result is 1 + (gamma_inverse(1.5) - 1) * 0.3.
TEST_F(StreamTransformKernelTest, ImpactMixesWithTheClampedInput) {
    const auto gamma = test::rec709_gamma();
    const auto pixels = test::profile_ramp(-0.2f, 1.5f);
    test::expect_pixels(run(pixels, with_curves("test_gamma", true, false), inverse, 0.3f), 64, 4, 5e-5f,
                        [&](int x, int y) -> std::optional<rgba> {
                            const rgba in = test::pixel(pixels, 64, x, y);
                            rgba out = in;
                            for (std::size_t k = 0; k < 3; ++k) {
                                const float clamped = std::clamp(in[k], 0.0f, 1.0f);
                                out[k] = clamped + (test::gamma_inverse(in[k], gamma) - clamped) * 0.3f;
                            }
                            return out;
                        });
}

// The inverse pass applies the inverse LUT and the forward pass the forward one, so each pair puts
// the function on the inverse side and its undoing on the forward side, whose LUT spans
// forward_low..forward_high.
TEST_F(StreamTransformKernelTest, InverseThenForwardReturnsTheInput) {
    struct trip_case {
        const char* name;
        SpaceDescriptor space;
        float tolerance;
    };
    const trip_case cases[] = {
        {"gamma", with_curves("trip_gamma", true, false), 2e-5f},
        {"log", with_curves("trip_log", false, true), 2e-5f},
        {"log and gamma", with_curves("trip_log_gamma", true, true), 2e-5f},
        // Linear in each channel: trilinear reads are exact.
        {"a linear LUT pair",
         with_luts("trip_linear_luts", lut_part(9, unmix_colour, forward_low, forward_high), lut_part(9, mix_colour)),
         2e-5f},
        // Within the interpolation error of 17 entries per axis.
        {"a curved LUT pair",
         with_luts("trip_curved_luts",
                   lut_part(17, [](float r, float g, float b) { return std::array<float, 3>{uncurve(r), uncurve(g), uncurve(b)}; },
                            forward_low, forward_high),
                   lut_part(17, [](float r, float g, float b) { return std::array<float, 3>{curve(r), curve(g), curve(b)}; })),
         1e-3f},
    };
    // A ramp over [0, 1] only, inside every curve's and LUT's range.
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round trip must give back the input, alpha included, within each case's tolerance.
        test::expect_pixels(round_trip(pixels, c.space), 64, 4, c.tolerance,
                            [&](int x, int y) -> std::optional<rgba> { return test::pixel(pixels, 64, x, y); });
    }
}

// Only the inverse LUT is enabled. Where it applies, the result must be the mix of the input
// clamped to [0, 1], to 2e-5, since a linear mix is exact with 5 entries; elsewhere the output
// must equal the input exactly, including the values outside [0, 1].
TEST_F(StreamTransformKernelTest, TheLutAppliesOnlyWhenItsDirectionHasOneAndTheRuleAsks) {
    const auto mixed = lut_part(5, mix_colour);
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    const auto looked_up = [&](int x, int y) -> std::optional<rgba> {
        const rgba in = test::pixel(pixels, 64, x, y);
        const auto c = mix_colour(std::clamp(in[0], 0.0f, 1.0f), std::clamp(in[1], 0.0f, 1.0f), std::clamp(in[2], 0.0f, 1.0f));
        return rgba{c[0], c[1], c[2], in[3]};
    };
    const auto unchanged = [&](int x, int y) -> std::optional<rgba> { return test::pixel(pixels, 64, x, y); };

    // The forward part is disabled and the inverse part carries the mix.
    SpaceDescriptor inverse_only = with_luts("flags_inverse_only", disabled(mixed), mixed);
    SpaceDescriptor identity_part = inverse_only;
    identity_part.id = "flags_identity_part";
    // The LUT data stay; only the identity flag turns the LUT part off.
    identity_part.transform_lut.is_identity = 1;
    // Curves are set, but transform_func.is_identity is left at its default, and the case below
    // expects no change from them.
    SpaceDescriptor ignored_curves = named("flags_ignored_curves");
    ignored_curves.transform_func.cs_params.gamma = test::rec709_gamma();
    ignored_curves.transform_func.cs_params.log = test::logc_log();

    struct flag_case {
        const char* name;
        SpaceDescriptor space;
        int direction;
        bool lut_applies;
    };
    const flag_case cases[] = {
        {"an enabled inverse LUT run inversely", inverse_only, inverse, true},
        {"run forward without a forward LUT", inverse_only, forward, false},
        // These two would read the zero placeholder: a black frame.
        {"run forward with an identity LUT part", identity_part, forward, false},
        {"run in no direction", inverse_only, none, false},
        {"curves of a space whose transfer part is the identity", ignored_curves, inverse, false},
    };
    // Each case runs on a fresh 64 x 4 output prefilled with 7.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(pixels, c.space, c.direction);
        if (c.lut_applies)
            test::expect_pixels(out, 64, 4, 2e-5f, looked_up);
        else
            test::expect_pixels(out, 64, 4, 0.0f, unchanged);
    }
}

TEST_F(StreamTransformKernelTest, ALutThatCannotLoadLeavesTheCurvesAndIsLogged) {
    // A LUT part with 3 channels is what fails to load here; the gamma curve must still apply, and
    // the cache must log a line naming stream_lut_cache::get_lut.
    KRVL_LutParameters three_channels = lut_part(3, mix_colour);
    three_channels.channels = 3;
    SpaceDescriptor space = with_curves("unloadable_lut", true, false);
    space.transform_lut.is_identity = 0;
    space.transform_lut.inverse = three_channels;
    const auto gamma = test::rec709_gamma();
    const auto pixels = test::profile_ramp(0.02f, 1.0f);
    const test::LogWatch log;
    test::expect_pixels(run(pixels, space, inverse), 64, 4, 5e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba in = test::pixel(pixels, 64, x, y);
        return rgba{test::gamma_inverse(in[0], gamma), test::gamma_inverse(in[1], gamma), test::gamma_inverse(in[2], gamma),
                    in[3]};
    });
    EXPECT_NE(log.new_text().find("stream_lut_cache::get_lut"), std::string::npos);
}

// With no textures given at construction or to process, process must throw std::runtime_error
// rather than do nothing.
TEST_F(StreamTransformKernelTest, WithoutTexturesItThrows) {
    StreamTransform kernel(queue(), nullptr, nullptr, SpaceDescriptor{}, inverse, 1.0f, false, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

} // namespace
} // namespace korvell
