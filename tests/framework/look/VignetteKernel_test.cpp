/*
 * Tests VignetteKernel on the device against a host model. expected_args turns the vignette part
 * of a State into the kernel arguments the host class should derive, and host_vignette computes
 * one output pixel from those arguments. The fixture's run builds a fresh destination and kernel
 * for each call, optionally sets a region, processes, and downloads RGBA floats. The tests cover
 * fixed worked values, whole frames compared with the model, runs in both storages, regions and
 * resampled sources, state replacement, the missing-source error, and the kernel's argument table.
 */
#include "framework/look/VignetteKernel.h"

#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/LaneTest.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

/// The kernel's arguments as the host class should derive them from the State.
struct vignette_args {
    // expected_args overwrites every field here. The region bounds keep their defaults, the whole
    // unit square, when no region is given.
    float cx = 0.5f, cy = 0.5f, start = -0.5f, end = 1.5f, exposure = -0.25f, ratio = 0.0f, opacity = 1.0f;
    float roi_min[2] = {0.0f, 0.0f};
    float roi_max[2] = {1.0f, 1.0f};
};

// Preview (mask view on, or the centre being dragged) forces the feather to its minimum, the
// exposure to -3 stops and the opacity to 1. Otherwise the ramp runs from c - f to c + f. A
// feather within float epsilon of zero gets an uneven ramp, so start never equals end. For
// example, c = 0.5 gives start 0.4999 and end 0.501, the bounds the preview test leaves unchecked.
vignette_args expected_args(const states::Vignette& v, const Kernel::Region* region) {
    vignette_args a;
    const bool preview = v.mask_view.mode || v.position.in_progress;
    auto feather = v.gradient[1];
    if (preview) feather.value = feather.min;
    const float c = interpolate_range(v.gradient[0]);
    const float f = interpolate_range(feather);
    const bool zero = std::fabs(f) <= std::numeric_limits<float>::epsilon();
    a.start = c - (zero ? 0.0001f : f);
    a.end = c + (zero ? 0.001f : f);
    // Exposure is taken raw in stops and is not passed through interpolate_range, which is what
    // the "exposure is not mapped" case checks.
    a.exposure = preview ? -3.0f : v.exposure.value;
    a.opacity = preview ? 1.0f : interpolate_range(v.opacity);
    // The interpolated ratio is centred and doubled. For example, 0.5 gives 0 and 0.75 gives 0.5.
    a.ratio = (interpolate_range(v.ratio) - 0.5f) * 2.0f;
    // Position coordinates map from [-1, 1] to [0, 1]: -1 gives 0, 0 gives 0.5 and 1 gives 1.
    a.cx = (v.position.coord[0] + 1.0f) * 0.5f;
    a.cy = (v.position.coord[1] + 1.0f) * 0.5f;
    // A region is read as origin x, origin y, width, height. Only its first four entries are used,
    // and its far corner is the origin plus the size.
    if (region) {
        a.roi_min[0] = (*region)[0];
        a.roi_min[1] = (*region)[1];
        a.roi_max[0] = (*region)[0] + (*region)[2];
        a.roi_max[1] = (*region)[1] + (*region)[3];
    }
    return a;
}

/// The vignette of one pixel `in` at gid of a w x h destination; alpha as the normal blend gives.
test::rgba host_vignette(const test::rgba& in, int gx, int gy, int w, int h, const vignette_args& a) {
    float rmin[2] = {a.roi_min[0], a.roi_min[1]};
    float size[2] = {a.roi_max[0] - a.roi_min[0], a.roi_max[1] - a.roi_min[1]};
    // An empty, negative-origin or out-of-frame region falls back to the whole frame. This is why
    // the invalid cases in RegionsAndResampledSources must equal a run with no region.
    if (size[0] <= 0 || size[1] <= 0 || rmin[0] < 0 || rmin[1] < 0 || a.roi_max[0] > 1 || a.roi_max[1] > 1) {
        rmin[0] = rmin[1] = 0.0f;
        size[0] = size[1] = 1.0f;
    }
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Pixel centres are mapped into the region. For example, gx = 0 on a 48-wide full frame gives
    // u = 0.5 / 48.
    const float u = rmin[0] + (static_cast<float>(gx) + 0.5f) / fw * size[0];
    const float v = rmin[1] + (static_cast<float>(gy) + 0.5f) / fh * size[1];
    // scale_u measures horizontal distance in vertical units, using the region's aspect in pixels.
    // A full 1920 × 1080 frame gives 16/9, so a zero ratio draws a circle on screen.
    const float scale_u = size[1] * fw / (size[0] * fh);
    // A positive ratio lengthens horizontal distances, so the shape narrows into an upright
    // ellipse. A negative ratio lengthens vertical ones instead; for example, ratio -1 doubles dy.
    const float ex = a.ratio < 0 ? 1.0f : 1.0f + a.ratio;
    const float ey = a.ratio < 0 ? 1.0f - a.ratio : 1.0f;
    const float dx = (u - a.cx) * scale_u * ex, dy = (v - a.cy) * ey;
    const float d = std::sqrt(dx * dx + dy * dy);
    // t is the clamped position across the ramp, and percent is its smoothstep. A pixel inside
    // start keeps its input exactly, and one beyond end takes the full gain.
    const float t = std::clamp((d - a.start) / (a.end - a.start), 0.0f, 1.0f);
    const float percent = t * t * (3.0f - 2.0f * t);
    // The gain is 2 to the power of the exposure in stops. For example, -2 gives 0.25, so half
    // grey beyond the ramp ends at 0.125.
    const float gain = std::exp2(a.exposure);
    const float o = a.opacity;
    // This is the normal blend's alpha. Opacity 1 gives 1 whatever the input alpha is, and opacity
    // 0 keeps the input alpha.
    const float alpha = o + in[3] * (1.0f - o);
    // When alpha is zero or negative, the model divides by alpha + 1 instead, so it never divides
    // by zero.
    const float divisor = alpha <= 0.0f ? alpha + 1.0f : alpha;
    test::rgba out{};
    for (int k = 0; k < 3; ++k) {
        // The result equals in * (1 + (gain - 1) * percent), so a full ramp multiplies the channel
        // by gain.
        const float vignetted = in[k] + (in[k] * gain - in[k]) * percent;
        const float n = std::clamp((vignetted * o + in[k] * in[3] * (1.0f - o)) / divisor, 0.0f, 1.0f);
        // The result is mixed back toward the input by the clamped opacity, so opacity 0 returns
        // the input exactly. The SetState test relies on that.
        out[k] = in[k] + (n - in[k]) * std::clamp(o, 0.0f, 1.0f);
    }
    out[3] = std::clamp(alpha, 0.0f, 1.0f);
    return out;
}

class VignetteKernelTest : public GpuTest {
protected:
    // The destination has size w × h. The source may be larger or smaller and is then resampled.
    // The kernel is built without textures, which are handed over in process_textures, and a null
    // region means the whole frame.
    std::vector<float> run(const State& state, const std::shared_ptr<TextureHolder>& source, std::size_t w, std::size_t h,
                           std::shared_ptr<const Kernel::Region> region = nullptr) {
        const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
        VignetteKernel kernel(queue(), state, nullptr, nullptr, true, "");
        kernel.set_region(region);
        kernel.process_textures(source, destination);
        return download(destination);
    }
};

/// A small frame of colours in [0, 1] with alpha varying from 0.25 to 1.
std::vector<float> colour_frame(std::size_t w, std::size_t h) {
    // Red rises across the row from 0.2 toward 0.9, and green falls down the frame from 0.9 toward
    // 0.3. Alpha cycles through 0.25, 0.5, 0.75 and 1 with (x + y) % 4, so the opacity and alpha
    // blending is exercised.
    std::vector<float> pixels(w * h * 4);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            float* p = &pixels[(y * w + x) * 4];
            p[0] = 0.2f + 0.7f * static_cast<float>(x) / static_cast<float>(w);
            p[1] = 0.9f - 0.6f * static_cast<float>(y) / static_cast<float>(h);
            p[2] = 0.5f;
            p[3] = 0.25f + 0.75f * static_cast<float>((x + y) % 4) / 3.0f;
        }
    return pixels;
}

TEST_F(VignetteKernelTest, DefaultsOnAFullHdFrameOfHalfGrey) {
    const std::size_t w = 1920, h = 1080;
    const auto source = upload(queue(), w, h, std::vector<float>(w * h * 4, 0.5f));
    State state;
    const auto out = run(state, source, w, h);
    struct point {
        const char* name;
        std::size_t x, y;
        float value;
    };
    // These are worked values for the default state on half grey. The corner is darkest, the
    // middle of the right edge is slightly lighter, and pixel (959, 539) next to the centre is
    // only slightly darkened.
    for (const point& p : {point{"centre", 959, 539, 0.48754f}, point{"corner", 0, 0, 0.43203f},
                           point{"middle of the right edge", 1919, 539, 0.43821f}}) {
        SCOPED_TRACE(p.name);
        const float* px = &out[(p.y * w + p.x) * 4];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], p.value, 2e-5f);
        EXPECT_EQ(px[3], 1.0f) << "opacity + a (1 - opacity) with opacity 1";
    }
}

TEST_F(VignetteKernelTest, PreviewShowsTheSizeRadiusThreeStopsDown) {
    const std::size_t w = 96, h = 54;
    const auto source = upload(queue(), w, h, std::vector<float>(w * h * 4, 0.5f));
    // Both ways of entering preview must give the same picture.
    for (const bool dragging : {false, true}) {
        SCOPED_TRACE(dragging ? "dragging the centre" : "mask view");
        State state;
        state.vignette_options.mask_view.mode = !dragging;
        state.vignette_options.position.in_progress = dragging;
        // The opacity is set far outside its range to show that preview replaces it.
        state.vignette_options.opacity.value = 20.0f; // ignored in preview
        const auto out = run(state, source, w, h);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                // The distance is computed the way the model does it, with x scaled by w / h = 96
                // / 54 = 16/9. The band from 0.4999 to 0.501 is the ramp and is left unchecked.
                const float dx = ((static_cast<float>(x) + 0.5f) / w - 0.5f) * w / h;
                const float dy = (static_cast<float>(y) + 0.5f) / h - 0.5f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float r = out[(y * w + x) * 4];
                if (d < 0.4999f) {
                    // Inside the radius percent is 0, so the input comes back exactly. Beyond it,
                    // 0.5 × 2^-3 = 0.0625.
                    EXPECT_EQ(r, 0.5f) << x << ", " << y;
                }
                if (d > 0.501f) {
                    EXPECT_NEAR(r, 0.0625f, 1e-6f) << x << ", " << y;
                }
            }
    }
}

TEST_F(VignetteKernelTest, MatchesTheHostModel) {
    struct vignette_case {
        const char* name;
        void (*change)(states::Vignette&);
    };
    // Each case changes the default Vignette. The corner centres take cx and cy to 0 and 1, and
    // the +2 stops case drives channels past 1 so the clamp is exercised.
    static const vignette_case cases[] = {
        {"defaults", [](states::Vignette&) {}},
        {"zero feather", [](states::Vignette& v) { v.gradient[1].value = 0.0f; }},
        {"small size, sharp feather", [](states::Vignette& v) { v.gradient[0].value = 20.0f; v.gradient[1].value = 10.0f; }},
        {"ratio -100: a flatter ellipse", [](states::Vignette& v) { v.ratio.value = -100.0f; v.gradient[1].value = 30.0f; }},
        {"ratio +100: an upright ellipse", [](states::Vignette& v) { v.ratio.value = 100.0f; v.gradient[1].value = 30.0f; }},
        {"centre on the bottom-right corner", [](states::Vignette& v) { v.position.coord = {1.0f, 1.0f}; }},
        {"centre on the top-left corner", [](states::Vignette& v) { v.position.coord = {-1.0f, -1.0f}; }},
        {"+2 stops clamp at 1", [](states::Vignette& v) { v.exposure.value = 2.0f; v.gradient[1].value = 20.0f; }},
        {"exposure is not mapped", [](states::Vignette& v) { v.exposure.value = -1.5f; }},
        {"half opacity", [](states::Vignette& v) { v.opacity.value = 50.0f; v.exposure.value = -2.0f; }},
        {"zero opacity", [](states::Vignette& v) { v.opacity.value = 0.0f; v.exposure.value = -2.0f; }},
        {"negative feather", [](states::Vignette& v) { v.gradient[1].value = -30.0f; }},
    };
    // Rows that end in a partial work item of sixteen lanes.
    const std::size_t w = 61, h = 36;
    const auto pixels = colour_frame(w, h);
    const auto source = upload(queue(), w, h, pixels);
    const test::HostImage image{static_cast<int>(w), static_cast<int>(h), pixels};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        c.change(state.vignette_options);
        // No region is set in these runs, so the arguments cover the whole frame.
        const auto args = expected_args(state.vignette_options, nullptr);
        const auto out = run(state, source, w, h);
        test::expect_pixels(out, image.width, image.height, 2e-5f, [&](int x, int y) -> std::optional<test::rgba> {
            return host_vignette(image.at(x, y), x, y, image.width, image.height, args);
        });
    }
}

TEST_F(VignetteKernelTest, SixteenLanesGiveTheOneLanePixels) {
    State state;
    state.vignette_options.ratio.value = 40.0f;
    state.vignette_options.exposure.value = -2.0f;
    // The factory is called for each source and destination pair run_in_both_storages supplies,
    // and it uses the same state each time. A width of 211 (13 × 16 + 3) leaves a partial group of
    // sixteen in every row. The runs may differ by at most 1e-5.
    const auto results = test::run_in_both_storages(
        queue(), 211, 37, colour_frame(211, 37), [&](const void* q, const auto& source, const auto& destination) {
            return std::make_shared<VignetteKernel>(q, state, source, destination, true, "");
        });
    EXPECT_LE(results.max_difference(), 1e-5f);
}

TEST_F(VignetteKernelTest, RegionsAndResampledSources) {
    struct region_case {
        const char* name;
        Kernel::Region region;
        bool whole_frame; ///< an invalid region behaves as none
    };
    // The entries are origin x, origin y, width and height. "Reaching outside" ends at 0.7 + 0.5 =
    // 1.2, past the frame.
    const region_case cases[] = {
        {"right half", {0.5f, 0.0f, 0.5f, 1.0f, 0, 0, 0, 0}, false},
        {"a window inside", {0.2f, 0.3f, 0.4f, 0.5f, 0, 0, 0, 0}, false},
        {"zero width", {0.2f, 0.3f, 0.0f, 0.5f, 0, 0, 0, 0}, true},
        {"negative height", {0.2f, 0.3f, 0.4f, -0.5f, 0, 0, 0, 0}, true},
        {"reaching outside", {0.7f, 0.0f, 0.5f, 1.0f, 0, 0, 0, 0}, true},
        {"negative origin", {-0.1f, 0.0f, 0.5f, 1.0f, 0, 0, 0, 0}, true},
    };
    const std::size_t w = 48, h = 32;
    const auto pixels = colour_frame(w, h);
    const auto source = upload(queue(), w, h, pixels);
    const test::HostImage image{static_cast<int>(w), static_cast<int>(h), pixels};
    State state;
    state.vignette_options.gradient[1].value = 25.0f;
    state.vignette_options.exposure.value = -1.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = std::make_shared<const Kernel::Region>(c.region);
        const auto args = expected_args(state.vignette_options, region.get());
        const auto out = run(state, source, w, h, region);
        // The regionless run is repeated for each case so that invalid regions can be compared
        // with it for exact equality.
        const auto whole = run(state, source, w, h);
        test::expect_pixels(out, image.width, image.height, 2e-5f, [&](int x, int y) -> std::optional<test::rgba> {
            return host_vignette(image.at(x, y), x, y, image.width, image.height, args);
        });
        if (c.whole_frame) {
            EXPECT_EQ(out, whole);
        }
    }

    // A source of another size is resampled bilinearly; the vignette is laid out on the destination.
    const int dw = 30, dh = 20;
    const auto args = expected_args(state.vignette_options, nullptr);
    // This run uses a 30 × 20 destination from the 48 × 32 source. The model samples the source
    // bilinearly at each mapped destination pixel and then applies the vignette in destination
    // coordinates, with the tolerance widened to 1e-4.
    const auto out = run(state, source, dw, dh);
    test::expect_pixels(out, dw, dh, 1e-4f, [&](int x, int y) -> std::optional<test::rgba> {
        const auto in = test::bilinear(image, test::mapped(x, dw, image.width), test::mapped(y, dh, image.height));
        return host_vignette(in, x, y, dw, dh, args);
    });
}

// A zero feather still ramps, from 0.0001 inside the size radius to 0.001 outside it. A region
// a few thousandths wide across the radius, along the top edge with the centre on it, samples
// that band finely (at the top, the region's height is exact in floats).
TEST_F(VignetteKernelTest, ZeroFeatherRampsFromJustInsideToFurtherOutside) {
    const int w = 200, h = 4;
    const float aspect = 16.0f / 9.0f, roi_w = 0.0024f;
    // roi_h = h × roi_w × aspect / w, about 8.53e-5. This makes scale_u in the model equal 16/9,
    // as on a full frame of that aspect.
    const float roi_h = static_cast<float>(h) / (static_cast<float>(w) / roi_w / aspect);
    const auto region = std::make_shared<const Kernel::Region>(
        Kernel::Region{0.7801f, 0.0f, roi_w, roi_h, 0, 0, 0, 0});
    State state;
    // A centre coordinate of (0, -1) puts cy at 0, the top edge.
    state.vignette_options.position.coord = {0.0f, -1.0f};
    state.vignette_options.gradient[1].value = 0.0f;
    state.vignette_options.exposure.value = -2.0f;
    const auto source = test::filled_texture(queue(), w, h, 0.5f);
    const auto out = run(state, source, w, h, region);
    const test::HostImage grey{w, h, std::vector<float>(static_cast<std::size_t>(w * h * 4), 0.5f)};
    const auto args = expected_args(state.vignette_options, region.get());
    test::expect_pixels(out, w, h, 5e-4f, [&](int x, int y) -> std::optional<test::rgba> {
        return host_vignette(grey.at(x, y), x, y, w, h, args);
    });
    int inside = 0, ramp = 0, outside = 0;
    for (int x = 0; x < w; ++x) {
        // Across the region, dx runs from about (0.7801 - 0.5) × 16/9 ≈ 0.498 to about 0.502. Each
        // pixel adds about 2.1e-5, so the ramp from 0.4999 to 0.501 spans dozens of pixels.
        const float dx = (0.7801f + (static_cast<float>(x) + 0.5f) / w * roi_w - 0.5f) * aspect;
        // The distance is taken at the centre of row 2, the row read below.
        const float dy = 2.5f / h * roi_h;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float r = test::pixel(out, w, x, 2)[0];
        // The gaps between the three bands keep pixels near the ramp's ends from being counted.
        if (d < 0.4998f) {
            ++inside;
            EXPECT_EQ(r, 0.5f) << x;
        } else if (d > 0.5001f && d < 0.5009f) {
            ++ramp;
            EXPECT_GT(r, 0.126f) << x;
            EXPECT_LT(r, 0.49f) << x;
        } else if (d > 0.5011f) {
            ++outside;
            // Beyond the ramp, 0.5 × 2^-2 = 0.125.
            EXPECT_NEAR(r, 0.125f, 1e-6f) << x;
        }
    }
    // These counts show the region really straddles the radius. By the spacing above, there are
    // roughly 84 pixels inside, 37 on the ramp and 51 outside.
    EXPECT_GT(inside, 10);
    EXPECT_GT(ramp, 30);
    EXPECT_GT(outside, 10);
}

TEST_F(VignetteKernelTest, SetStateReplacesTheCopyAndTheMaskStaysEmpty) {
    const std::size_t w = 16, h = 8;
    const auto source = upload(queue(), w, h, std::vector<float>(w * h * 4, 0.5f));
    const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
    State state;
    state.vignette_options.opacity.value = 0.0f;
    // This kernel is given its textures at construction, so process() runs without
    // process_textures.
    VignetteKernel kernel(queue(), state, source, destination, true, "");
    EXPECT_EQ(kernel.get_overscan_mask(), nullptr);
    kernel.process();
    EXPECT_EQ(download(destination), std::vector<float>(w * h * 4, 0.5f)) << "opacity 0 keeps the input";

    state.vignette_options.opacity.value = 100.0f;
    state.vignette_options.exposure.value = -2.0f;
    // A zero size and zero feather put every pixel beyond the ramp.
    state.vignette_options.gradient[0].value = 0.0f;
    state.vignette_options.gradient[1].value = 0.0f;
    kernel.set_state(state);
    EXPECT_EQ(kernel.get_state().vignette_options.exposure.value, -2.0f);
    kernel.process();
    const auto out = download(destination);
    // With the second state the result is 0.5 × 2^-2.
    EXPECT_NEAR(out[0], 0.125f, 1e-6f) << "everything lies beyond a zero size";
}

TEST_F(VignetteKernelTest, ARunWithoutASourceThrows) {
    const auto destination = TextureHolder::Make(queue(), desc_2d(4, 4));
    // The source is null, so process() must throw std::runtime_error.
    VignetteKernel kernel(queue(), State{}, nullptr, destination, true, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

class VignetteKernelSource : public test::DeviceProgramTest<VignetteKernelSource> {
public:
    // No extra kernels are added; only the program's own argument table is checked.
    static constexpr const char* test_kernels = "";
};

TEST_F(VignetteKernelSource, ArgumentTable) {
    // The five int gate arguments and the two float2 region bounds come after the float controls.
    expect_arguments("kernel_vignette", {{"read_only image2d_t", "source"},
                                         {"write_only image2d_t", "destination"},
                                         {"float2", "center_point"},
                                         {"float", "start_point"},
                                         {"float", "end_point"},
                                         {"float", "exposure"},
                                         {"float", "ratio"},
                                         {"float", "opacity"},
                                         {"int", "gate_height"},
                                         {"int", "gate_offset_y"},
                                         {"int", "gate_border_y"},
                                         {"int", "gate_left"},
                                         {"int", "gate_right"},
                                         {"float2", "roi_min"},
                                         {"float2", "roi_max"}});
}

} // namespace
} // namespace korvell
