// Large real patches (the largest hair and scratch pictures, turned, unequally scaled and warped)
// at the frame sizes hosts render: the patch kernel draws each one whole, where the earlier box
// (-2.5 to +1.5 patch sizes around the centre) cut some on their right and bottom sides.
// Pictures, one per frame size: the earlier box, the kernel now and their difference.
#include "framework/damage/DamageImageLists.h"
#include "framework/damage/PatchParams.h"
#include "framework/damage/WarpMatrix.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"
#include "tests/framework/damage/HostPatch.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::HostImage;
using test::rgba;

constexpr float grey = 0.3f;
constexpr float pi = 3.14159265f;
constexpr WarpMatrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// The box the kernel examined before: from -2.5 to +1.5 patch sizes x the viewport scale
/// around the patch centre, in each direction.
bool in_earlier_box(const HostImage& patch, int x, int y, int width, int height, const patch_params_t& p) {
    const float sx = static_cast<float>(patch.width), sy = static_cast<float>(patch.height);
    const float e = p.viewport_scale;
    const float ox = std::ceil(sx * e * 2.0f), oy = std::ceil(sy * e * 2.0f);
    const float cx = std::trunc(p.position[0] * static_cast<float>(width) - std::ceil(sx * 0.5f * e));
    const float cy = std::trunc(p.position[1] * static_cast<float>(height) - std::ceil(sy * 0.5f * e));
    const float gx = static_cast<float>(x), gy = static_cast<float>(y);
    return gx >= cx - ox && gx <= cx + ox && gy >= cy - oy && gy <= cy + oy;
}

struct frame_case {
    const char* name;
    int width, height;
};

void PrintTo(const frame_case& frame, std::ostream* out) { *out << frame.name; }

/// A patch as the controller draws it before the fit: random size factors r, the mapped scale
/// setting s, turn, flips and warp.
struct patch_case {
    const char* name;
    const ImageList* pictures;
    std::size_t picture;
    float rx, ry, setting, angle;
    WarpMatrix warp;
    std::uint32_t flip_horizontal, flip_vertical;
    /// The earlier box cut it where it shows.
    bool cut_before;
};

/// Whole-number RGBA pixels of a frame.
struct Frame {
    int width, height;
    std::vector<float> pixels;
    rgba at(int x, int y) const { return test::pixel(pixels, width, x, y); }
};

class PatchBoxPictures : public test::GpuTest, public ::testing::WithParamInterface<frame_case> {
protected:
    HostImage picture(const ImageList& list, std::size_t index) {
        TextureInput input(queue(), TextureDesc::PixelFormat::float32);
        EXPECT_FALSE(input.load(list[index]));
        const auto texture = input.get_texture();
        textures_.push_back(texture);
        return HostImage{static_cast<int>(texture->get_width()), static_cast<int>(texture->get_height()),
                         test::download(texture)};
    }

    /// The patch kernel's output over a grey frame.
    Frame draw(const HostImage& patch, const patch_params_t& p, int width, int height) {
        const auto source = test::filled_texture(queue(), width, height, grey);
        const auto destination = test::filled_texture(queue(), width, height, 7.0f);
        const auto texture = test::upload(queue(), patch);
        const auto params = MemoryHolder::Make(queue(), &p, sizeof(p), 1);
        const auto mask = test::filled_texture(queue(), 1, 1, 1.0f);
        Kernel kernel(queue(), "kernel_korvell_patch01_overlay", source, destination, true, "");
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            encoder.set(texture, 2);
            encoder.set(params, 3);
            encoder.set(mask, 4);
            return CommandEncoder::Size{};
        };
        kernel.process();
        return Frame{width, height, test::download(destination)};
    }

    std::vector<std::shared_ptr<TextureHolder>> textures_;
};

/// A cell of `side` x `side` pixels showing the square of `crop` frame pixels at (left, top) of
/// `frame`: averaged when shrinking, enlarged by repeating pixels.
template <typename Colour>
void paint_cell(std::vector<float>& sheet, int sheet_width, int cell_x, int cell_y, int side, int left, int top,
                int crop, Colour colour) {
    const float step = static_cast<float>(crop) / static_cast<float>(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int x0 = left + static_cast<int>(std::floor(static_cast<float>(x) * step));
            const int y0 = top + static_cast<int>(std::floor(static_cast<float>(y) * step));
            const int n = std::max(1, static_cast<int>(step));
            rgba sum{};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const rgba c = colour(std::min(x0 + i, left + crop - 1), std::min(y0 + j, top + crop - 1));
                    for (int k = 0; k < 3; ++k) sum[k] += c[k];
                }
            float* out = &sheet[(static_cast<std::size_t>(cell_y + y) * static_cast<std::size_t>(sheet_width) +
                                 static_cast<std::size_t>(cell_x + x)) * 4];
            for (int k = 0; k < 3; ++k) out[k] = sum[k] / static_cast<float>(n * n);
            out[3] = 1.0f;
        }
}

TEST_P(PatchBoxPictures, LargePatchesAreDrawnWhole) {
    const frame_case& f = GetParam();
    // Hair picture 135 of the 256 x 256 class and the first 256 x 1024 scratch; the warped hairs
    // are two draws of the hairs preset at its default scale that the earlier box cut, on the
    // right and at the bottom.
    const WarpMatrix right_warp{0.64399296f,   -0.371757865f, 0.123095408f,  -0.0600823797f, 0.694449842f,
                                0.0652707964f, -0.150390506f, -0.339057803f, 1.0f};
    const WarpMatrix bottom_warp{1.12811983f,   -0.463531137f, -0.151258156f, -0.206218213f, 0.703368068f,
                                 0.0972303897f, -0.305656552f, -0.269806206f, 1.0f};
    const patch_case cases[] = {
        {"hair at 0 degrees, the largest scale", &hairs_images, 335, 0.99f, 0.99f, 2.0f, 0.0f, identity, 0, 0, false},
        {"hair at 45 degrees, the largest scale", &hairs_images, 335, 0.99f, 0.99f, 2.0f, pi / 4.0f, identity, 0, 0,
         false},
        {"hair at 45 degrees, x scaled 2.5 times y", &hairs_images, 335, 0.99f, 0.4f, 2.0f, pi / 4.0f, identity, 0, 0,
         false},
        {"scratch at 0 degrees, the largest scale", &scratches_images, 0, 0.99f, 0.99f, 1.0f, 0.0f, identity, 0, 0,
         false},
        {"scratch at 45 degrees, the largest scale", &scratches_images, 0, 0.99f, 0.99f, 1.0f, pi / 4.0f, identity, 0,
         0, false},
        {"warped hair at the default scale, cut on the right before", &hairs_images, 335, 0.833403945f, 0.945595503f,
         1.0f, -1.29030514f, right_warp, 1, 1, true},
        {"warped hair at the default scale, cut at the bottom before", &hairs_images, 218, 0.893680811f, 0.688122034f,
         1.0f, -0.427670568f, bottom_warp, 1, 1, true},
    };
    std::vector<HostImage> patches;
    for (const auto& c : cases) patches.push_back(picture(*c.pictures, c.picture));

    constexpr int side = 256, gap = 4;
    const rgba background{grey, grey, grey, grey};
    const int columns = 3, rows = static_cast<int>(std::size(cases));
    const int sheet_width = columns * (side + gap) + gap, sheet_height = rows * (side + gap) + gap;
    std::vector<float> sheet(static_cast<std::size_t>(sheet_width) * static_cast<std::size_t>(sheet_height) * 4, 1.0f);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const patch_case& c = cases[n];
        const HostImage& patch = patches[n];
        SCOPED_TRACE(c.name);
        // The fit: pictures at their own size on a 3840-pixel-wide frame.
        const float e = static_cast<float>(std::max(f.width, f.height)) / 3840.0f;
        patch_params_t p;
        p.position = {0.5f, 0.5f};
        p.scale = {c.rx * c.setting * e, c.ry * c.setting * e};
        p.viewport_scale = e;
        p.angle = c.angle;
        p.warp = c.warp;
        p.opacity = 1.0f;
        p.chromaticity = 1.0f;
        p.flip_horizontal = c.flip_horizontal;
        p.flip_vertical = c.flip_vertical;
        const Frame now = draw(patch, p, f.width, f.height);

        // The pixels the kernel changed, and around them a window where the model of the whole
        // patch (wherever it reaches) is compared with it: a cut part would show in the window.
        int changed_left = f.width, changed_top = f.height, changed_right = -1, changed_bottom = -1;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (now.at(x, y) != background) {
                    changed_left = std::min(changed_left, x);
                    changed_right = std::max(changed_right, x);
                    changed_top = std::min(changed_top, y);
                    changed_bottom = std::max(changed_bottom, y);
                }
        ASSERT_GE(changed_right, changed_left) << "the patch shows";
        const int margin = std::max(16, std::max(changed_right - changed_left, changed_bottom - changed_top) / 4);
        const int window_left = std::max(0, changed_left - margin);
        const int window_right = std::min(f.width - 1, changed_right + margin);
        const int window_top = std::max(0, changed_top - margin);
        const int window_bottom = std::min(f.height - 1, changed_bottom + margin);
        int left = f.width, top = f.height, right = -1, bottom = -1, compared = 0, differing = 0, cut = 0;
        for (int y = window_top; y <= window_bottom; ++y)
            for (int x = window_left; x <= window_right; ++x) {
                const auto whole = test::host_patch(patch, background, x, y, f.width, f.height, nullptr, p, false,
                                                    test::examined::every_pixel);
                const rgba decided = whole ? *whole
                                           : *test::host_patch(patch, background, x, y, f.width, f.height, nullptr,
                                                               p, true, test::examined::every_pixel);
                float change = 0.0f;
                for (int k = 0; k < 3; ++k) change = std::max(change, std::fabs(decided[k] - grey));
                if (change > 0.0f) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                // Visible where it changes the 16-bit picture by two steps of 8 bits.
                if (change >= 2.0f / 255.0f && !in_earlier_box(patch, x, y, f.width, f.height, p)) ++cut;
                if (!whole) continue;
                ++compared;
                const rgba actual = now.at(x, y);
                for (int k = 0; k < 4; ++k)
                    if (std::fabs(actual[k] - (*whole)[k]) > 2e-4f) {
                        ++differing;
                        break;
                    }
            }
        EXPECT_EQ(differing, 0) << "pixels where the kernel does not draw the whole patch";
        EXPECT_GT(compared, (window_right - window_left + 1) * (window_bottom - window_top + 1) * 8 / 10);
        const bool inside = (left > window_left || left == 0) && (top > window_top || top == 0) &&
                            (right < window_right || right == f.width - 1) &&
                            (bottom < window_bottom || bottom == f.height - 1);
        EXPECT_TRUE(inside) << "the patch reaches the window's edge";
        EXPECT_EQ(cut > 0, c.cut_before) << cut << " pixels of the patch lay outside the earlier box";

        // The cell: a square around the whole patch and the earlier box's edge next to it.
        const int extent = std::max(right - left, bottom - top) + 1;
        const int crop = std::min(std::min(f.width, f.height), extent + extent / 8 + 8);
        const int crop_left = std::clamp((left + right) / 2 - crop / 2, 0, f.width - crop);
        const int crop_top = std::clamp((top + bottom) / 2 - crop / 2, 0, f.height - crop);
        const int cell_y = gap + static_cast<int>(n) * (side + gap);
        const auto before = [&](int x, int y) -> rgba {
            if (!in_earlier_box(patch, x, y, f.width, f.height, p)) return background;
            const bool edge = !in_earlier_box(patch, x + 1, y, f.width, f.height, p) ||
                              !in_earlier_box(patch, x, y + 1, f.width, f.height, p);
            return edge ? rgba{0.9f, 0.15f, 0.1f, 1.0f} : now.at(x, y);
        };
        const auto after = [&](int x, int y) { return now.at(x, y); };
        const auto difference = [&](int x, int y) -> rgba {
            const rgba a = now.at(x, y);
            const rgba b = in_earlier_box(patch, x, y, f.width, f.height, p) ? a : background;
            return {4.0f * std::fabs(a[0] - b[0]), 4.0f * std::fabs(a[1] - b[1]), 4.0f * std::fabs(a[2] - b[2]), 1.0f};
        };
        paint_cell(sheet, sheet_width, gap, cell_y, side, crop_left, crop_top, crop, before);
        paint_cell(sheet, sheet_width, gap + side + gap, cell_y, side, crop_left, crop_top, crop, after);
        paint_cell(sheet, sheet_width, gap + 2 * (side + gap), cell_y, side, crop_left, crop_top, crop, difference);
    }
    EXPECT_TRUE(test::write_picture(std::string(KORVELL_PICTURES_DIR) + "/damage", std::string("patch-box-") + f.name,
                                    sheet_width, sheet_height, sheet));
}

// The demo's frame, HD and UHD, and each at render scale 0.5 (UHD's is HD).
INSTANTIATE_TEST_SUITE_P(FrameSizesHostsRender, PatchBoxPictures,
                         ::testing::Values(frame_case{"384x288", 384, 288}, frame_case{"768x576", 768, 576},
                                           frame_case{"960x540", 960, 540}, frame_case{"1920x1080", 1920, 1080},
                                           frame_case{"3840x2160", 3840, 2160}),
                         [](const ::testing::TestParamInfo<frame_case>& info) {
                             return std::string("frame_") + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
} // namespace korvell
