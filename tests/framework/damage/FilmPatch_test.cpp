// The patch kernel functions against a plain C++ model of the patch drawing, on tiny frames with
// parameters set directly (no random draws, no fit).
#include "framework/damage/PatchParams.h"
#include "framework/damage/WarpMatrix.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/damage/HostPatch.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::GpuTest;
using test::host_patch;
using test::HostImage;
using test::rgba;

// With den = 1, u = wx and v = 1 - wy = v1 in the host model, so this warp leaves patch
// coordinates unchanged.
constexpr WarpMatrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// A patch at (x, y); sized a little off 1, so that few pixels map onto a patch pixel's edge, where
/// host and device may round to different sides.
patch_params_t centred(float x, float y) {
    patch_params_t p;
    p.position = {x, y};
    p.scale = {1.07f, 0.93f};
    p.viewport_scale = 1.0f;
    p.warp = identity;
    p.opacity = 1.0f;
    p.chromaticity = 1.0f;
    return p;
}

class FilmPatchTest : public GpuTest {
protected:
    /// Runs "kernel_korvell_patch0N_overlay" with one picture and parameter record per patch.
    std::vector<float> draw(const HostImage& frame, const std::vector<HostImage>& patches,
                            const std::vector<patch_params_t>& params, const HostImage* mask = nullptr) {
        const auto source = test::upload(queue(), frame);
        const auto destination = test::filled_texture(queue(), frame.width, frame.height, 7.0f);
        std::vector<std::shared_ptr<TextureHolder>> textures;
        std::vector<std::shared_ptr<MemoryHolder>> buffers;
        for (std::size_t i = 0; i < patches.size(); ++i) {
            textures.push_back(test::upload(queue(), patches[i]));
            // One parameter record per patch, each in a buffer of its own.
            buffers.push_back(MemoryHolder::Make(queue(), &params[i], sizeof(patch_params_t), 1));
        }
        // Without a mask a 1 x 1 texture is bound; the model skips masks that are not larger than
        // 1 x 1, so its 0.5 never weighs anything.
        const auto mask_texture = mask ? test::upload(queue(), *mask) : test::filled_texture(queue(), 1, 1, 0.5f);
        // The kernel name carries the patch count: 1 patch gives "kernel_korvell_patch01_overlay",
        // 6 give "kernel_korvell_patch06_overlay".
        Kernel kernel(queue(), "kernel_korvell_patch0" + std::to_string(patches.size()) + "_overlay", source,
                      destination, true, "");
        // Bindings start at 2, a texture and then its buffer for each patch, with the mask last:
        // for 3 patches, 2 to 7 and the mask at 8.
        kernel.encode_handler = [&](CommandEncoder& encoder) {
            std::uint32_t index = 2;
            for (std::size_t i = 0; i < patches.size(); ++i) {
                encoder.set(textures[i], index++);
                encoder.set(buffers[i], index++);
            }
            encoder.set(mask_texture, index);
            return CommandEncoder::Size{};
        };
        kernel.process();
        return test::download(destination);
    }

    /// Compares a one-patch run pixel by pixel with the model; returns the pixels compared.
    int expect_model(const HostImage& frame, const HostImage& patch, const patch_params_t& p,
                     const HostImage* mask = nullptr) {
        // Checks first that no pixel kept the 7.0 fill, then compares each pixel with the model
        // within 2e-4, skipping those where the model returns nothing because it lies near a pixel
        // edge.
        const auto out = draw(frame, {patch}, {p}, mask);
        test::expect_overwritten(out, 7.0f);
        return test::expect_pixels(out, frame.width, frame.height, 2e-4f, [&](int x, int y) {
            return host_patch(patch, frame.at(x, y), x, y, frame.width, frame.height, mask, p);
        });
    }
};

TEST_F(FilmPatchTest, MatchesTheHostModel) {
    struct patch_case {
        const char* name;
        patch_params_t params;
    };
    auto turned = centred(0.4f, 0.55f);
    turned.angle = 0.7f;
    turned.scale = {1.3f, 0.8f};
    auto warped = centred(0.6f, 0.45f);
    warped.warp = make_warp_matrix({-0.2f, -0.1f, 0.15f, -0.25f, -0.1f, 0.05f, -0.3f, -0.2f}, true);
    warped.flip_horizontal = 1;
    auto inverted = centred(0.5f, 0.5f);
    inverted.inverse = 1;
    inverted.opacity = 0.8f;
    inverted.chromaticity = 0.4f;
    auto flipped = centred(0.33f, 0.61f);
    flipped.flip_vertical = 1;
    flipped.flip_horizontal = 1;
    flipped.chromaticity = 0.0f;
    // A small patch that the warp stretches 20 times: the examined box (8 half extents from the
    // centre) cuts it.
    auto stretched = centred(0.5f, 0.5f);
    stretched.scale = {0.21f, 0.19f};
    stretched.warp = {0.05f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.475f, 0.475f, 1.0f};
    // Near the corner, so the examined box runs off the frame.
    auto at_the_edge = centred(0.02f, 0.97f);
    const patch_case cases[] = {
        {"plain", centred(0.5f, 0.5f)}, {"turned and scaled", turned}, {"warped and mirrored", warped},
        {"inverted, tinted by 0.4", inverted}, {"mirrored both ways, untinted", flipped},
        {"a patch stretched past the examined box", stretched}, {"at the frame's corner", at_the_edge},
    };
    const HostImage frame = test::random_host_image(40, 30, 1, 0.1f, 0.8f);
    const HostImage patch = test::random_host_image(12, 10, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At least 960 of the 1200 pixels must be compared, which keeps the edge-skipped pixels
        // few.
        EXPECT_GT(expect_model(frame, patch, c.params), 40 * 30 * 8 / 10);
    }
}

TEST_F(FilmPatchTest, AMaskOfTheFrameSizeWeighsEachPatchPixel) {
    const HostImage frame = test::random_host_image(32, 24, 3, 0.1f, 0.8f);
    const HostImage patch = test::random_host_image(10, 10, 4);
    // Once read per pixel at the frame's size, once at half size, where the model samples it
    // bilinearly.
    for (const auto& [w, h] : {std::pair{32, 24}, std::pair{16, 12}}) {
        SCOPED_TRACE(w);
        const HostImage mask = test::random_host_image(w, h, 5);
        // At least 614 of the 768 pixels must be compared.
        EXPECT_GT(expect_model(frame, patch, centred(0.45f, 0.5f), &mask), 32 * 24 * 8 / 10);
    }
}

TEST_F(FilmPatchTest, DegenerateParametersDrawNothing) {
    const HostImage frame = test::random_host_image(24, 16, 6, 0.1f, 0.8f);
    const HostImage patch = test::random_host_image(8, 8, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct degenerate_case {
        const char* name;
        // A plain function pointer cannot capture, so NaN and infinity come in as arguments;
        // captureless lambdas convert to it.
        void (*change)(patch_params_t&, float, float);
    };
    const degenerate_case cases[] = {
        {"scale 0", [](patch_params_t& p, float, float) { p.scale = {0.0f, 0.0f}; }},
        {"scale 0 in y", [](patch_params_t& p, float, float) { p.scale = {1.0f, 0.0f}; }},
        {"a zero matrix", [](patch_params_t& p, float, float) { p.warp = {}; }},
        {"position not a number", [](patch_params_t& p, float n, float) { p.position = {n, 0.5f}; }},
        {"an infinite scale", [](patch_params_t& p, float, float i) { p.scale = {i, 1.0f}; }},
        {"far outside", [](patch_params_t& p, float, float) { p.position = {-4.0e9f, 3.0e9f}; }},
        {"opacity 0", [](patch_params_t& p, float, float) { p.opacity = 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        patch_params_t p = centred(0.5f, 0.5f);
        c.change(p, nan, inf);
        // Exact equality: each case must leave every pixel as in the frame, and also overwrite the
        // 7.0 fill.
        EXPECT_EQ(draw(frame, {patch}, {p}), frame.pixels);
    }
}

// Up to 6 patches in one pass must give what the model gives by drawing them one after another in
// array order.
TEST_F(FilmPatchTest, PatchesOfOnePassAreDrawnInOrder) {
    const HostImage frame = test::random_host_image(36, 20, 8, 0.1f, 0.8f);
    std::vector<HostImage> patches;
    std::vector<patch_params_t> params;
    for (int k = 0; k < 6; ++k) {
        // Widths 6 to 11 and seeds 10 to 15, so each patch differs.
        patches.push_back(test::random_host_image(6 + k, 8, 10 + static_cast<unsigned>(k)));
        // Centres step 0.11 across and 0.06 down: k = 5 gives (0.75, 0.65); inverse alternates
        // with k.
        auto p = centred(0.2f + 0.11f * static_cast<float>(k), 0.35f + 0.06f * static_cast<float>(k));
        p.angle = 0.3f * static_cast<float>(k);
        p.inverse = k % 2;
        params.push_back(p);
    }
    for (std::size_t count = 2; count <= 6; ++count) {
        SCOPED_TRACE(count);
        const std::vector<HostImage> some(patches.begin(), patches.begin() + static_cast<std::ptrdiff_t>(count));
        const std::vector<patch_params_t> their(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(count));
        const auto out = draw(frame, some, their);
        // The tolerance is wider than for one patch, because errors add up over the chain.
        test::expect_pixels(out, frame.width, frame.height, 5e-4f, [&](int x, int y) -> std::optional<rgba> {
            rgba c = frame.at(x, y);
            for (std::size_t k = 0; k < count; ++k) {
                const auto next = host_patch(some[k], c, x, y, frame.width, frame.height, nullptr, their[k]);
                // If any step lies near a pixel edge, the whole pixel is skipped.
                if (!next) return std::nullopt;
                c = *next;
            }
            return c;
        });
    }
}

} // namespace
} // namespace korvell
