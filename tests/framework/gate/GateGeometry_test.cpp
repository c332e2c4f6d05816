#include "framework/gate/GateGeometry.h"

#include "framework/gate/GateRepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvell {
namespace {

/// The repository keeps its records until the module unloads.
const OverscanBundleDefinition& gate(const char* id) { return *gate_repo_instance().get_by_id(id); }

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
        const double wx = d.points[4][0] - d.points[1][0], wy = d.points[2][1] - d.points[1][1];
        const double cx = (d.points[4][0] + d.points[1][0]) / 2.0 / d.points[0][0];
        const double cy = (d.points[2][1] + d.points[1][1]) / 2.0 / d.points[0][1];
        const double m = std::max(std::sqrt(std::fabs(cx - 0.5)), std::sqrt(std::fabs(cy - 0.5))) + 1.0;
        EXPECT_NEAR(m, c.offset_factor, 0.00005);
        const double k = static_cast<double>(c.frame_width) / static_cast<double>(c.texture_width);
        const double fit = std::max(c.frame_width / (k * wx), c.frame_height / (k * wy));
        const float got = overscan_fit_scale(d, {c.frame_width, c.frame_height}, desc_of(c.texture_width, 1));
        EXPECT_NEAR(got, fit * m, 1e-5 * fit * m);
    }
}

TEST(GateGeometry, ScaleAndZoomFactorsFollowTheSettings) {
    const auto& d = gate("film_gates_academy_super_35mm_137");
    const frame_size frame{1920, 1080};
    const TextureDesc desc = desc_of(1920, 1080);
    const float fit = overscan_fit_scale(d, frame, desc);
    ASSERT_NE(fit, 1.0f);

    states::Overscan overscan;
    overscan.scale.value = overscan.scale.min;
    EXPECT_EQ(overscan_scale_factor(d, overscan, frame, desc), 1.0f);
    overscan.scale.value = overscan.scale.max;
    EXPECT_FLOAT_EQ(overscan_scale_factor(d, overscan, frame, desc), fit);
    overscan.scale.value = (overscan.scale.min + overscan.scale.max) / 2.0f;
    EXPECT_FLOAT_EQ(overscan_scale_factor(d, overscan, frame, desc), (1.0f + fit) / 2.0f);

    overscan.lens_zoom.value = overscan.lens_zoom.max;
    EXPECT_EQ(overscan_zoom_factor(d, overscan, frame, desc), 1.0f);
    const float closest = std::min(fit, 1.0f / fit);
    overscan.lens_zoom.value = overscan.lens_zoom.min;
    EXPECT_FLOAT_EQ(overscan_zoom_factor(d, overscan, frame, desc), closest);
    overscan.lens_zoom.value = 75.0f;
    EXPECT_FLOAT_EQ(overscan_zoom_factor(d, overscan, frame, desc), 1.0f + (closest - 1.0f) * 0.25f);
}

TEST(GateGeometry, FittingGatePicturesToAFrame) {
    const auto& d = gate("film_gates_academy_super_35mm_137");
    states::Overscan overscan;
    overscan.scale.value = overscan.scale.min;

    const TextureDesc strip = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(663, 2254), true);
    EXPECT_EQ(strip.width, 317u);
    EXPECT_EQ(strip.height, 1080u);
    EXPECT_EQ(strip.label, "gate");

    const TextureDesc shape = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(4096, 2254), false);
    EXPECT_EQ(shape.width, 1920u);
    EXPECT_EQ(shape.height, 1056u);

    overscan.scale.value = overscan.scale.max;
    const float e = overscan_scale_factor(d, overscan, {1920, 1080}, desc_of(4096, 2254));
    const TextureDesc scaled = fit_gate_texture_desc(d, overscan, {1920, 1080}, desc_of(4096, 2254), false);
    EXPECT_EQ(scaled.width, static_cast<std::uint64_t>(e * 1920.0f));
    EXPECT_EQ(scaled.height, static_cast<std::uint64_t>((1920.0f / 4096.0f) * 2254.0f * e));

    // An empty picture or frame has no size to fit: 0, not an undefined conversion.
    const TextureDesc nothing = fit_gate_texture_desc(d, overscan, {0, 0}, desc_of(0, 0), true);
    EXPECT_EQ(nothing.width, 0u);
    EXPECT_EQ(nothing.height, 0u);
    const TextureDesc no_frame = fit_gate_texture_desc(d, overscan, {0, 0}, desc_of(4096, 2254), false);
    EXPECT_EQ(no_frame.width, 0u);
    EXPECT_EQ(no_frame.height, 0u);
}

} // namespace
} // namespace korvell
