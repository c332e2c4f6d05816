#include "framework/gate/OverscanKernel.h"

#include "core/StringHash.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanAssembler.h"
#include "framework/gate/TransformKernel.h"
#include "framework/gate/ViewportOverlayKernel.h"
#include "framework/look/VignetteKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/gate/MultiPassOverscan.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t width = 1920, height = 1080;

/// Red rises from 0 to 1 left to right, green top to bottom; blue 0.5, alpha 1: where a pixel
/// of the output came from can be read off it.
std::vector<float> ramp(std::size_t w, std::size_t h) {
    std::vector<float> pixels(w * h * 4);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            float* p = &pixels[(y * w + x) * 4];
            p[0] = static_cast<float>(x) / static_cast<float>(w - 1);
            p[1] = static_cast<float>(y) / static_cast<float>(h - 1);
            p[2] = 0.5f;
            p[3] = 1.0f;
        }
    return pixels;
}

float channel(const std::vector<float>& pixels, std::size_t w, std::size_t x, std::size_t y, std::size_t k) {
    return pixels[(y * w + x) * 4 + k];
}

/// The mean of one channel over a box.
float mean(const std::vector<float>& pixels, std::size_t w, std::size_t x0, std::size_t y0, std::size_t x1,
           std::size_t y1, std::size_t k) {
    double sum = 0.0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) sum += channel(pixels, w, x, y, k);
    return static_cast<float>(sum / static_cast<double>((x1 - x0) * (y1 - y0)));
}

/// The shift (tx, ty) of the picture, in fractions of the frame, at a pixel inside the gate
/// window. The transform samples the ramp at gid / (size - 1) - t; the gate overlay then reads
/// that at the pixel's top-left corner, half a pixel back: value = ((g - 0.5) / (n - 1) - t) n -
/// 0.5) / (n - 1).
std::pair<float, float> measured_shift(const std::vector<float>& out, std::size_t x, std::size_t y) {
    const auto shift = [](float value, std::size_t g, std::size_t n) {
        const float size = static_cast<float>(n);
        return (static_cast<float>(g) - 0.5f) / (size - 1.0f) - (value * (size - 1.0f) + 0.5f) / size;
    };
    return {shift(channel(out, width, x, y, 0), x, width), shift(channel(out, width, x, y, 1), y, height)};
}

class OverscanKernelTest : public GpuTest {
protected:
    static State gate_state() {
        State state;
        state.overscan.enabled = true;
        return state;
    }

    /// Runs the kernel with two listeners that record the mask they find.
    std::vector<float> run(const State& state, std::size_t w = width, std::size_t h = height) {
        const auto source = upload(queue(), w, h, ramp(w, h));
        const auto destination = TextureHolder::Make(queue(), desc_2d(w, h));
        OverscanKernel kernel(queue(), state, nullptr, nullptr, true, "");
        kernel.add_overscan_listener([&] { heard.push_back({1, kernel.get_overscan_mask()}); });
        kernel.add_overscan_listener([&] { heard.push_back({2, kernel.get_overscan_mask()}); });
        kernel.process_textures(source, destination);
        mask = kernel.get_overscan_mask();
        return download(destination);
    }

    struct heard_mask {
        int listener;
        std::shared_ptr<TextureHolder> mask;
    };
    std::vector<heard_mask> heard;
    std::shared_ptr<TextureHolder> mask;
};

TEST_F(OverscanKernelTest, TheDefaultGateFramesThePictureAndHandsItsMaskToTheListeners) {
    const auto out = run(gate_state());

    // The picture keeps its scale and moves by the frame window's own offset from the scan's
    // centre: ((620 + 3490) / 2) / 4096 - 0.5 across, ((50 + 2204) / 2) / 2254 - 0.5 = 0 down.
    const auto definition = gate_repo_instance().get(string_hash("film_gates_academy_super_35mm_137"));
    ASSERT_NE(definition, nullptr);
    const math::float2 centre = gate_window_center(*definition);
    for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{960, 540}, {700, 300}, {1300, 800}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const auto [tx, ty] = measured_shift(out, x, y);
        EXPECT_NEAR(tx, centre[0] - 0.5f, 2e-5f);
        EXPECT_NEAR(ty, centre[1] - 0.5f, 2e-5f);
        EXPECT_EQ(channel(out, width, x, y, 3), 1.0f);
    }
    // The gate's dark border covers the outer columns, where the picture would be bright.
    EXPECT_LT(mean(out, width, 0, 300, 100, 800, 1), 0.25f);
    EXPECT_LT(mean(out, width, 1820, 300, 1920, 800, 1), 0.25f);
    EXPECT_GT(mean(out, width, 800, 300, 1100, 800, 1), 0.4f);

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].listener, 1);
    EXPECT_EQ(heard[1].listener, 2);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(heard[0].mask, mask);
    EXPECT_EQ(heard[1].mask, mask);
    EXPECT_EQ(mask->get_width(), width);
    EXPECT_EQ(mask->get_height(), height);
    // White but under the perforation holes, which lie on both sides of this gate.
    const auto m = download(mask);
    EXPECT_EQ(channel(m, width, 960, 540, 0), 1.0f);
    float left = 1.0f, right = 1.0f;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < 400; ++x) left = std::min(left, channel(m, width, x, y, 0));
        for (std::size_t x = 1520; x < width; ++x) right = std::min(right, channel(m, width, x, y, 0));
        for (std::size_t x = 0; x < width; x += 7) ASSERT_EQ(channel(m, width, x, y, 3), 1.0f);
    }
    EXPECT_LT(left, 0.5f);
    EXPECT_LT(right, 0.5f);
}

TEST_F(OverscanKernelTest, AFlipTurnsTheHorizontalShiftOnlyAndTheUserOffsetsAdd) {
    const auto definition = gate_repo_instance().get(string_hash("film_gates_academy_super_35mm_137"));
    const math::float2 centre = gate_window_center(*definition);
    struct flip_case {
        const char* name;
        bool flip;
        float offset_x, offset_y;
        float tx, ty;
    };
    const float dx = centre[0] - 0.5f, dy = centre[1] - 0.5f;
    const flip_case cases[] = {
        {"plain", false, 0.0f, 0.0f, dx, dy},
        {"flipped", true, 0.0f, 0.0f, -dx, dy},
        {"offset down, plain", false, 0.0f, 20.0f, dx, dy + 0.1f},
        {"offset down, flipped", true, 0.0f, 20.0f, -dx, dy + 0.1f},
        {"offset left, flipped: the user's offset is not mirrored", true, -10.0f, 0.0f, -dx - 0.05f, dy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state = gate_state();
        state.overscan.flip = c.flip;
        state.overscan.offset_x.value = c.offset_x;
        state.overscan.offset_y.value = c.offset_y;
        const auto out = run(state);
        const auto [tx, ty] = measured_shift(out, 960, 540);
        EXPECT_NEAR(tx, c.tx, 2e-5f);
        EXPECT_NEAR(ty, c.ty, 2e-5f);
    }
}

TEST_F(OverscanKernelTest, AtTheLargestGateScaleOnlyTheUserOffsetShiftsThePicture) {
    State state = gate_state();
    state.overscan.scale.value = 100.0f;
    state.overscan.offset_x.value = 10.0f;
    const auto out = run(state);
    const auto [tx, ty] = measured_shift(out, 960, 540);
    EXPECT_NEAR(tx, 0.05f, 2e-5f);
}

TEST_F(OverscanKernelTest, TheLensZoomAtItsMinimumShrinksThePictureByTheWindowsFitToTheFrame) {
    State state = gate_state();
    state.overscan.lens_zoom.value = 0.0f;
    const auto out = run(state);
    // The zoom comes from the fit of the frame into the window (the window's size against the
    // frame's description), not of the window into the frame: 1920 / 2870 x 1.0413 = 0.6966,
    // where the other way round would give 1 / 1.0413 = 0.9603.
    const auto definition = gate_repo_instance().get(string_hash("film_gates_academy_super_35mm_137"));
    const math::float2 window = gate_window_size(*definition);
    const float expected = overscan_zoom_factor(
        *definition, state.overscan, {static_cast<std::uint64_t>(window[0]), static_cast<std::uint64_t>(window[1])},
        desc_2d(width, height));
    EXPECT_NEAR(expected, 0.6966f, 1e-4f);
    // Red rises by 1 / (width - 1) per source pixel; zoomed by z, by 1 / ((width - 1) z) per
    // frame pixel in the sampled position, times width / (width - 1) in the ramp's texels.
    const float w = static_cast<float>(width);
    const float slope = (channel(out, width, 1060, 540, 0) - channel(out, width, 860, 540, 0)) / 200.0f;
    const float zoom = w / ((w - 1.0f) * (w - 1.0f) * slope);
    EXPECT_NEAR(zoom, expected, 1e-3f);
    // Black shows inside the window above and below the shrunk picture (rows 164 to 916).
    EXPECT_LT(mean(out, width, 900, 60, 1000, 140, 2), 0.05f);
    EXPECT_LT(mean(out, width, 900, 940, 1000, 1020, 2), 0.05f);
    EXPECT_NEAR(mean(out, width, 900, 500, 1000, 580, 2), 0.5f, 1e-3f);
}

TEST_F(OverscanKernelTest, HorizontalFilmIsFramedTurnedAndComesBackUpright) {
    State state = gate_state();
    state.overscan.film_orientation = 1;
    const auto out = run(state);
    ASSERT_EQ(out.size(), width * height * 4);
    // Upright: red still rises to the right and green downwards at the centre.
    EXPECT_GT(channel(out, width, 1000, 540, 0), channel(out, width, 900, 540, 0));
    EXPECT_GT(channel(out, width, 960, 600, 1), channel(out, width, 960, 480, 1));
    // The gate's sides lie along the top and bottom now.
    EXPECT_LT(mean(out, width, 600, 0, 1300, 60, 0), 0.25f);
    EXPECT_LT(mean(out, width, 600, 1020, 1300, 1080, 0), 0.25f);
    EXPECT_GT(mean(out, width, 600, 400, 1300, 680, 0), 0.3f);
    ASSERT_EQ(heard.size(), 2u);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->get_width(), width);
    EXPECT_EQ(mask->get_height(), height);
}

TEST_F(OverscanKernelTest, WithoutAGateItCopiesExactlyAndCallsNoListener) {
    struct copy_case {
        const char* name;
        bool enabled;
        const char* id;
    };
    for (const auto& c : {copy_case{"unknown gate", true, "no_such_gate"}, copy_case{"overscan off", false, nullptr}}) {
        SCOPED_TRACE(c.name);
        heard.clear();
        State state = gate_state();
        state.overscan.enabled = c.enabled;
        if (c.id) state.overscan.id = c.id;
        const auto out = run(state);
        EXPECT_EQ(out, ramp(width, height));
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(mask, nullptr);
    }
}

TEST_F(OverscanKernelTest, WithoutAGateTheVignetteStillRunsAlsoInPlace) {
    State state = gate_state();
    state.overscan.id = "no_such_gate";
    state.vignette_options.enabled = true;
    constexpr std::size_t w = 64, h = 36;
    const auto expected_out = TextureHolder::Make(queue(), desc_2d(w, h));
    VignetteKernel(queue(), state, upload(queue(), w, h, ramp(w, h)), expected_out, true, "").process();
    const auto expected = download(expected_out);
    EXPECT_EQ(run(state, w, h), expected);

    const auto frame = upload(queue(), w, h, ramp(w, h));
    OverscanKernel(queue(), state, frame, frame, true, "").process();
    EXPECT_EQ(download(frame), expected);
}

TEST_F(OverscanKernelTest, TheVignetteInsideTheGateFollowsThePicture) {
    State state = gate_state();
    state.overscan.perforation_mode = 2;
    const auto plain = run(state);
    state.vignette_options.enabled = true;
    state.vignette_options.exposure.value = -1.0f;
    const auto shaded = run(state);
    // Darker towards the window's corners than at its centre.
    const float centre = channel(shaded, width, 960, 540, 2) / channel(plain, width, 960, 540, 2);
    const float corner = channel(shaded, width, 400, 100, 2) / channel(plain, width, 400, 100, 2);
    EXPECT_LT(centre, 1.0f);
    EXPECT_LT(corner, centre);
    EXPECT_GT(corner, 0.5f);
}

TEST_F(OverscanKernelTest, InPlaceGivesTheSameFrame) {
    // Perforations "OFF": the strips' random variants do not show.
    State state = gate_state();
    state.overscan.perforation_mode = 2;
    const auto separate = run(state);
    const auto frame = upload(queue(), width, height, ramp(width, height));
    OverscanKernel kernel(queue(), state, frame, frame, true, "");
    kernel.process();
    EXPECT_EQ(download(frame), separate);
    ASSERT_NE(kernel.get_overscan_mask(), nullptr);
    const auto m = download(kernel.get_overscan_mask());
    EXPECT_TRUE(std::ranges::all_of(m, [](float v) { return v == 1.0f; })) << "no holes with perforations off";
}

TEST_F(OverscanKernelTest, ARegionIsFramedInTheFullFrameAndCutBack) {
    // A 960-pixel-wide source that is the middle half of a 1920-pixel frame.
    State state = gate_state();
    state.overscan.perforation_mode = 2;
    const auto region = std::make_shared<const Kernel::Region>(Kernel::Region{0.25f, 0.0f, 0.5f, 1.0f});
    const auto source = upload(queue(), 960, height, ramp(960, height));
    const auto destination = TextureHolder::Make(queue(), desc_2d(960, height));
    OverscanKernel kernel(queue(), state, source, destination, true, "");
    kernel.set_region(region);
    int calls = 0;
    kernel.add_overscan_listener([&] { ++calls; });
    kernel.process();
    EXPECT_EQ(calls, 1);
    ASSERT_NE(kernel.get_overscan_mask(), nullptr);
    EXPECT_EQ(kernel.get_overscan_mask()->get_width(), 960u);
    EXPECT_EQ(kernel.get_overscan_mask()->get_height(), height);
    const auto out = download(destination);
    // The middle of the region is the middle of the source, moved by the gate window's offset.
    const float red = channel(out, 960, 480, 540, 0);
    EXPECT_NEAR(red, 0.5f, 0.01f);
    EXPECT_NEAR(channel(out, 960, 480, 540, 1), 0.5f, 0.01f);

    // A region that is not inside the frame counts as the whole frame.
    const auto whole = upload(queue(), width, height, ramp(width, height));
    const auto whole_out = TextureHolder::Make(queue(), desc_2d(width, height));
    OverscanKernel outside(queue(), state, whole, whole_out, true, "");
    outside.set_region(std::make_shared<const Kernel::Region>(Kernel::Region{0.75f, 0.0f, 0.5f, 1.0f}));
    outside.process();
    EXPECT_EQ(download(whole_out), run(state));
}

/// The frame as the overscan made it step by step before it framed in one pass: the region's
/// canvas, the picture placed (turned a quarter for horizontal film) and shaded by the vignette
/// when that is on, the separate gate, overlay and turn-back passes, and the region cut back.
test::framed framed_step_by_step(const void* queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                                 const Kernel::Region* region) {
    const auto& overscan = state.overscan;
    const auto definition = gate_repo_instance().get(string_hash(overscan.id));
    TextureDesc full = source->get_desc();
    std::shared_ptr<TextureHolder> picture = source;
    if (region) {
        const float frame_width = static_cast<float>(full.width) / (*region)[2];
        const float frame_height = static_cast<float>(full.height) / (*region)[3];
        full.width = static_cast<std::uint64_t>(frame_width);
        full.height = static_cast<std::uint64_t>(frame_height);
        picture = full.make(queue);
        ViewportOverlayKernel(queue, source, picture, source,
                              math::float2{frame_width * (*region)[0], frame_height * (*region)[1]}, false, "")
            .process();
    }
    const bool turned = overscan.film_orientation == 1;
    TextureDesc frame = full;
    if (turned) std::swap(frame.width, frame.height);
    const overscan_placement placement = place_in_gate(*definition, overscan, frame);
    OverscanFrameKernel::Options options{placement.zoom, {-placement.shift_x, -placement.shift_y}, false, turned};
    if (state.vignette_options.enabled) {
        const auto upright = turned ? TextureHolder::Rotate90(picture, rotate_counter_clockwise) : picture;
        const auto placed = frame.make(queue);
        TransformKernel(queue, {options.shift[0], options.shift[1], 0.0f, options.zoom, options.zoom}, upright, placed,
                        false, "")
            .process();
        State inside = state;
        inside.vignette_options.gradient[0].value *= placement.zoom;
        inside.vignette_options.position.coord[0] += 2.0f * (placement.shift_x - placement.offset_x);
        inside.vignette_options.position.coord[1] += 2.0f * (placement.shift_y - placement.offset_y);
        if (turned) inside.vignette_options.ratio.value = -inside.vignette_options.ratio.value;
        picture = frame.make(queue);
        VignetteKernel(queue, inside, placed, picture, false, "").process();
        options.placed = true;
    }
    const auto pieces = OverscanAssembler(queue, frame, definition, overscan).pieces();
    EXPECT_TRUE(pieces.has_value());
    if (!pieces) return {};
    test::framed result = test::multi_pass(queue, picture, *pieces, options, full);
    if (region) {
        // Cut back to the region, the picture through the viewport copy.
        const float left = (*region)[0], top = (*region)[1];
        const float right = 1.0f - (*region)[2] - left, bottom = 1.0f - (*region)[3] - top;
        const auto out = TextureHolder::Crop(upload(queue, full.width, full.height, result.picture), left, right, top,
                                             bottom);
        const auto mask = TextureHolder::Crop(upload(queue, full.width, full.height, result.mask), left, right, top,
                                              bottom);
        const auto copied = TextureHolder::Make(queue, source->get_desc());
        ViewportOverlayKernel(queue, out, copied, out, math::float2{0.0f, 0.0f}, false, "").process();
        result = {download(copied), download(mask)};
    }
    return result;
}

TEST_F(OverscanKernelTest, EveryPathGivesTheFrameOfTheSeparatePasses) {
    // Perforations "OFF": the strips' random variants do not show, so both runs see the same gate.
    struct path_case {
        const char* name;
        std::size_t width, height;
        float scale;
        std::int32_t orientation;
        bool vignette;
        bool region;
        bool in_place;
    };
    static const path_case cases[] = {
        {"the defaults", width, height, 0.0f, 0, false, false, false},
        {"render scale 0.5", width / 2, height / 2, 0.0f, 0, false, false, false},
        {"a gate larger than the frame, cut about its centre", width / 2, height / 2, 60.0f, 0, false, false, false},
        {"horizontal film", width / 2, height / 2, 0.0f, 1, false, false, false},
        {"the vignette inside the gate", width / 2, height / 2, 0.0f, 0, true, false, false},
        {"the vignette inside the gate of horizontal film", width / 2, height / 2, 30.0f, 1, true, false, false},
        {"a region", width / 4, height / 2, 0.0f, 0, false, true, false},
        {"a region of horizontal film", width / 4, height / 2, 0.0f, 1, false, true, false},
        {"in place", width / 2, height / 2, 0.0f, 0, false, false, true},
    };
    const Kernel::Region region{0.25f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state = gate_state();
        state.overscan.perforation_mode = 2;
        state.overscan.scale.value = c.scale;
        state.overscan.film_orientation = c.orientation;
        state.vignette_options.enabled = c.vignette;
        state.vignette_options.exposure.value = -1.0f;
        const auto pixels = test::random_host_image(static_cast<int>(c.width), static_cast<int>(c.height), 17);
        const auto source = upload(queue(), pixels);
        const test::framed before = framed_step_by_step(queue(), state, source, c.region ? &region : nullptr);

        const auto frame = upload(queue(), pixels);
        const auto destination = c.in_place ? frame : TextureHolder::Make(queue(), desc_2d(c.width, c.height));
        OverscanKernel kernel(queue(), state, frame, destination, true, "");
        if (c.region) kernel.set_region(std::make_shared<const Kernel::Region>(region));
        kernel.process();
        ASSERT_NE(kernel.get_overscan_mask(), nullptr);
        const float tolerance = test::rounding_tolerance(std::max(c.width, c.height) * (c.region ? 2 : 1));
        EXPECT_LE(test::largest_difference(download(destination), before.picture), tolerance);
        EXPECT_LE(test::largest_difference(download(kernel.get_overscan_mask()), before.mask), 1e-6f);
    }
}

TEST_F(OverscanKernelTest, WithoutTexturesItThrows) {
    OverscanKernel kernel(queue(), gate_state(), nullptr, nullptr, true, "");
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

TEST_F(OverscanKernelTest, SetStateReplacesTheSettingsOfTheNextFrame) {
    const auto source = upload(queue(), 64, 36, ramp(64, 36));
    const auto destination = TextureHolder::Make(queue(), desc_2d(64, 36));
    OverscanKernel kernel(queue(), gate_state(), source, destination, true, "");
    int calls = 0;
    kernel.add_overscan_listener([&] { ++calls; });
    kernel.process();
    EXPECT_EQ(calls, 1);
    State off = gate_state();
    off.overscan.enabled = false;
    kernel.set_state(off);
    kernel.process();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(download(destination), ramp(64, 36));
}

} // namespace
} // namespace korvell
