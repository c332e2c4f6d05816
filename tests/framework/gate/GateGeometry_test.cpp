/*
 * Tests the gate geometry functions on catalogue gates from the gate repository. They cover the
 * window size and centre taken from each definition's points, and the fit scale that makes the
 * window cover a frame. They also cover the scale and zoom factors that Overscan settings move
 * between 1 and that fit, place_in_gate's mix of fit, gate scale, zoom and shifts, and
 * fit_gate_texture_desc's sizing of gate pictures to a frame. Expected values are recomputed on
 * the host from the same points in the same steps, so a change to a formula must change both
 * sides. A synthetic centred gate covers the case of a fit of exactly one.
 */
#include "framework/gate/GateGeometry.h"

#include "core/states/Ranges.h"
#include "framework/gate/GateRepository.h"
#include "tests/framework/gate/SyntheticGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvell {
namespace {

/// The repository keeps its records until the module unloads.
const OverscanBundleDefinition& gate(const char* id) { return *gate_repo_instance().get_by_id(id); }

// Only width, height and label are set; the label lets a test see that fit_gate_texture_desc
// carries it through.
TextureDesc desc_of(std::uint64_t width, std::uint64_t height) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.label = "gate";
    return desc;
}

TEST(GateGeometry, UltraPanavisionWindow) {
    const auto& up = gate("film_gates_ultra_panavision_65mm_276");
    const math::float2 size = gate_window_size(up);
    EXPECT_EQ(size[0], 7210.0f);
    EXPECT_EQ(size[1], 2700.0f);
    // The centre is normalised to the scan size: 0.4994 puts the window a little left of the
    // scan's middle.
    const math::float2 centre = gate_window_center(up);
    EXPECT_NEAR(centre[0], 0.4994f, 0.00005f);
    EXPECT_NEAR(centre[1], 0.4986f, 0.00005f);
}

// The fit scale against the same computation in double precision, and the centre-offset factor
// the catalogue gives for each gate.
TEST(GateGeometry, FitScaleCoversTheFrameWithTheWindow) {
    struct fit_case {
        const char* id;
        double offset_factor;
        std::uint64_t frame_width, frame_height, texture_width;
    };
    const fit_case cases[] = {
        {"film_gates_super_8mm_133", 1.1989, 1920, 1080, 1920},
        {"film_gates_standard_16mm_137", 1.0413, 1920, 1080, 1920},
        {"film_gates_super_16mm_166", 1.2180, 3840, 2160, 1920},
        {"film_gates_ultra_16mm_185", 1.0541, 1920, 800, 1920},
        {"film_gates_academy_super_35mm_137", 1.0413, 720, 576, 1440},
        {"film_gates_widescreen_35mm_185", 1.0469, 4096, 1716, 4096},
        {"film_gates_ultra_panavision_65mm_276", 1.0377, 1920, 1080, 1920},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto& d = gate(c.id);
        // The window spans points[1] to points[4] across and points[1] to points[2] down;
        // points[0] holds the scan size used to normalise the centre.
        const double wx = d.points[4][0] - d.points[1][0], wy = d.points[2][1] - d.points[1][1];
        const double cx = (d.points[4][0] + d.points[1][0]) / 2.0 / d.points[0][0];
        const double cy = (d.points[2][1] + d.points[1][1]) / 2.0 / d.points[0][1];
        // The offset factor is 1 plus the larger square root of the centre's distance from 0.5 on
        // either axis. For 1.0413 that root is 0.0413, an offset of about 0.0017.
        const double m = std::max(std::sqrt(std::fabs(cx - 0.5)), std::sqrt(std::fabs(cy - 0.5))) + 1.0;
        EXPECT_NEAR(m, c.offset_factor, 0.00005);
        // k scales texture pixels to frame pixels: Super 16 with a 3840 frame and a 1920 texture
        // gives k = 2. The larger of the two ratios makes the window cover the frame on both axes.
        const double k = static_cast<double>(c.frame_width) / static_cast<double>(c.texture_width);
        const double fit = std::max(c.frame_width / (k * wx), c.frame_height / (k * wy));
        const float got = overscan_fit_scale(d, {c.frame_width, c.frame_height}, desc_of(c.texture_width, 1));
        // The tolerance is relative, because fit times m differs from gate to gate.
        EXPECT_NEAR(got, fit * m, 1e-5 * fit * m);
    }
}

TEST(GateGeometry, ScaleAndZoomFactorsFollowTheSettings) {
    const auto& d = gate("film_gates_academy_super_35mm_137");
    const frame_size frame{1920, 1080};
    const TextureDesc desc = desc_of(1920, 1080);
    const float fit = overscan_fit_scale(d, frame, desc);
    // The fit must differ from 1, or the interpolation checks below could not tell the ends apart.
    ASSERT_NE(fit, 1.0f);

    states::Overscan overscan;
    overscan.scale.value = overscan.scale.min;
    // Scale moves linearly from 1 at its minimum to the fit at its maximum; the midpoint gives (1
    // + fit) / 2.
    EXPECT_EQ(overscan_scale_factor(d, overscan, frame, desc), 1.0f);
    overscan.scale.value = overscan.scale.max;
    EXPECT_FLOAT_EQ(overscan_scale_factor(d, overscan, frame, desc), fit);
    overscan.scale.value = (overscan.scale.min + overscan.scale.max) / 2.0f;
    EXPECT_FLOAT_EQ(overscan_scale_factor(d, overscan, frame, desc), (1.0f + fit) / 2.0f);

    // Lens zoom runs the other way: its maximum gives 1 and its minimum gives the smaller of fit
    // and 1 / fit, which is never above 1.
    overscan.lens_zoom.value = overscan.lens_zoom.max;
    EXPECT_EQ(overscan_zoom_factor(d, overscan, frame, desc), 1.0f);
    const float closest = std::min(fit, 1.0f / fit);
    overscan.lens_zoom.value = overscan.lens_zoom.min;
    EXPECT_FLOAT_EQ(overscan_zoom_factor(d, overscan, frame, desc), closest);
    // A value of 75 must move the factor a quarter of the way from 1 toward closest.
    overscan.lens_zoom.value = 75.0f;
    EXPECT_FLOAT_EQ(overscan_zoom_factor(d, overscan, frame, desc), 1.0f + (closest - 1.0f) * 0.25f);
}

// The picture's place in the gate against the host computation of the same steps: the window
// centre's offset, its horizontal part mirrored by a flip and faded out by the gate scale, and
// the user's offsets, exchanged for horizontal film.
TEST(GateGeometry, PlacementInTheGate) {
    const auto& d = gate("film_gates_academy_super_35mm_137");
    const math::float2 centre = gate_window_center(d);
    const math::float2 window = gate_window_size(d);
    const float dx = centre[0] - 0.5f, dy = centre[1] - 0.5f;
    // The picture's fit is taken against a texture the size of the gate window.
    const TextureDesc window_desc =
        desc_of(static_cast<std::uint64_t>(window[0]), static_cast<std::uint64_t>(window[1]));
    struct placement_case {
        const char* name;
        std::uint64_t width, height;
        float scale, offset_x, offset_y;
        bool flip;
        std::int32_t orientation;
        float weight;
        float shift_x, shift_y;
    };
    // weight is the share of the window offset left after the gate scale fades it, 1 - scale /
    // 100. A user offset of 10 becomes a shift of 0.05 and 20 becomes 0.1. For horizontal film,
    // offset_x -10 lands on y as -0.05 and offset_y 20 lands on x as +0.1.
    const placement_case cases[] = {
        {"defaults", 1920, 1080, 0.0f, 0.0f, 0.0f, false, 0, 1.0f, dx, dy},
        {"flip mirrors the horizontal part only", 1920, 1080, 0.0f, 0.0f, 0.0f, true, 0, 1.0f, -dx, dy},
        {"largest gate scale leaves the user's offset", 1920, 1080, 100.0f, 10.0f, 0.0f, false, 0, 0.0f, 0.05f, dy},
        {"half the gate scale fades half", 1920, 1080, 50.0f, 0.0f, 0.0f, false, 0, 0.5f, 0.5f * dx, dy},
        {"user offsets add and are not mirrored", 1920, 1080, 0.0f, -10.0f, 20.0f, true, 0, 1.0f, -dx - 0.05f,
         dy + 0.1f},
        {"horizontal film exchanges the user's offsets", 1080, 1920, 0.0f, -10.0f, 20.0f, false, 1, 1.0f,
         dx + 0.1f, dy - 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states::Overscan overscan;
        overscan.scale.value = c.scale;
        overscan.offset_x.value = c.offset_x;
        overscan.offset_y.value = c.offset_y;
        overscan.flip = c.flip;
        overscan.film_orientation = c.orientation;
        const TextureDesc picture = desc_of(c.width, c.height);
        const auto p = place_in_gate(d, overscan, picture);
        const float fit = overscan_fit_scale(d, {c.width, c.height}, window_desc);
        // A fit above 1 is needed so the gate scale actually changes with the scale setting.
        ASSERT_GT(fit, 1.0f);
        EXPECT_EQ(p.fit, fit);
        EXPECT_FLOAT_EQ(p.gate_scale, 1.0f + (fit - 1.0f) * c.scale / 100.0f);
        EXPECT_EQ(p.zoom, 1.0f);
        EXPECT_NEAR(p.shift_x, c.shift_x, 1e-6f);
        EXPECT_NEAR(p.shift_y, c.shift_y, 1e-6f);
        // Removing the user's offset leaves only the window's part: mirrored when flipped, then
        // scaled by the weight.
        EXPECT_NEAR(p.shift_x - p.offset_x, (c.flip ? -dx : dx) * c.weight, 1e-6f);
    }

    // The lens zoom at its minimum: the fit of the picture into the window, not the other way.
    states::Overscan zoomed;
    zoomed.lens_zoom.value = zoomed.lens_zoom.min;
    // The arguments swap places here: a window-sized frame fitted against a 1920 x 1080 picture.
    const float into_window = overscan_fit_scale(
        d, {static_cast<std::uint64_t>(window[0]), static_cast<std::uint64_t>(window[1])}, desc_of(1920, 1080));
    EXPECT_FLOAT_EQ(place_in_gate(d, zoomed, desc_of(1920, 1080)).zoom, std::min(into_window, 1.0f / into_window));
}

// A window centred in its scan that covers the picture exactly has a fit of 1: no gate scale to
// fade the window's offset over, so the shift stays whole (a number, not 0 / 0).
TEST(GateGeometry, AFitOfOneKeepsTheShiftWhole) {
    // The synthetic gate's window is centred in its scan, so it has no offset to fade.
    const test::SyntheticGate centred;
    const auto& d = *centred.definition();
    ASSERT_EQ(gate_window_center(d)[0], 0.5f);
    states::Overscan overscan;
    overscan.scale.value = 50.0f;
    overscan.offset_x.value = 10.0f;
    overscan.offset_y.value = -20.0f;
    // The 56 x 40 window covers a 56 x 32 picture at its own size.
    const auto p = place_in_gate(d, overscan, desc_of(56, 32));
    EXPECT_EQ(p.fit, 1.0f);
    EXPECT_EQ(p.gate_scale, 1.0f);
    // With nothing to fade, each shift is just the user's offset as interpolate_range gives it.
    EXPECT_EQ(p.shift_x, interpolate_range(overscan.offset_x));
    EXPECT_EQ(p.shift_y, interpolate_range(overscan.offset_y));
}

TEST(GateGeometry, FittingGatePicturesToAFrame) {
    const auto& d = gate("film_gates_academy_super_35mm_137");
    states::Overscan overscan;
    overscan.scale.value = overscan.scale.min;

    // Strips fit the frame's height: 663 x 1080 / 2254 is 317.6, truncated to 317.
    const TextureDesc strip = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(663, 2254), true);
    EXPECT_EQ(strip.width, 317u);
    EXPECT_EQ(strip.height, 1080u);
    EXPECT_EQ(strip.label, "gate");

    // Shapes fit the frame's width: 2254 x 1920 / 4096 is 1056.6, truncated to 1056; at minimum
    // scale the factor is 1.
    const TextureDesc shape = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(4096, 2254), false);
    EXPECT_EQ(shape.width, 1920u);
    EXPECT_EQ(shape.height, 1056u);

    overscan.scale.value = overscan.scale.max;
    const float e = overscan_scale_factor(d, overscan, {1920, 1080}, desc_of(4096, 2254));
    const TextureDesc scaled = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(4096, 2254), false);
    // At maximum scale both sides are multiplied by the scale factor e and then truncated by the
    // cast.
    EXPECT_EQ(scaled.width, static_cast<std::uint64_t>(e * 1920.0f));
    EXPECT_EQ(scaled.height, static_cast<std::uint64_t>((1920.0f / 4096.0f) * 2254.0f * e));

    // An empty picture or frame has no size to fit: 0, not an undefined conversion.
    const TextureDesc nothing = fit_gate_texture_desc(d, overscan, {0, 0}, desc_of(0, 0), true);
    EXPECT_EQ(nothing.width, 0u);
    EXPECT_EQ(nothing.height, 0u);
    // A zero frame gives zero even when the picture has a size.
    const TextureDesc no_frame = fit_gate_texture_desc(d, overscan, {0, 0}, desc_of(4096, 2254), false);
    EXPECT_EQ(no_frame.width, 0u);
    EXPECT_EQ(no_frame.height, 0u);
}

} // namespace
} // namespace korvell
