// Before/after pictures of the chromatic-aberration reduction, halation, bloom and both together
// on a high-contrast test frame, under build/pictures/ (not checked in), and what each picture
// must show about the card's bright discs: where the glow reached, whether the seams lost colour.
#include "core/State.h"
#include "framework/look/CAReductionKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "tests/framework/look/LookFrames.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::Disc;
using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

constexpr int width = 1280, height = 720;

/// The part of an image from (left, top), `size` pixels square, enlarged four times.
std::vector<float> detail(const HostImage& image, int left, int top, int size) {
    constexpr int zoom = 4;
    std::vector<float> out(static_cast<std::size_t>(size * zoom) * static_cast<std::size_t>(size * zoom) * 4);
    for (int y = 0; y < size * zoom; ++y)
        for (int x = 0; x < size * zoom; ++x) {
            const test::rgba c = image.at(left + x / zoom, top + y / zoom);
            std::copy(c.begin(), c.end(),
                      &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size * zoom) +
                            static_cast<std::size_t>(x)) *
                           4]);
        }
    return out;
}

enum Side { left, right, above, below };
constexpr Side sides[] = {left, right, above, below};
constexpr const char* side_names[] = {"left", "right", "above", "below"};

/// The mean of `after` - `before` in red, green and blue over the pixels on one side of a disc
/// (the quarter around that direction) whose distance from its edge lies in [from, to).
std::array<float, 3> added(const HostImage& before, const HostImage& after, const Disc& disc, float from, float to,
                           Side side) {
    std::array<double, 3> sum{};
    int count = 0;
    const int reach = static_cast<int>(disc.radius + to) + 1;
    for (int y = static_cast<int>(disc.y) - reach; y <= static_cast<int>(disc.y) + reach; ++y)
        for (int x = static_cast<int>(disc.x) - reach; x <= static_cast<int>(disc.x) + reach; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - disc.x, dy = static_cast<float>(y) + 0.5f - disc.y;
            const float distance = std::hypot(dx, dy) - disc.radius;
            if (distance < from || distance >= to) continue;
            const Side at = std::fabs(dx) > std::fabs(dy) ? (dx < 0.0f ? left : right) : (dy < 0.0f ? above : below);
            if (at != side) continue;
            const test::rgba a = after.at(x, y), b = before.at(x, y);
            for (std::size_t k = 0; k < 3; ++k) sum[k] += a[k] - b[k];
            ++count;
        }
    std::array<float, 3> mean{};
    for (std::size_t k = 0; k < 3; ++k) mean[k] = count ? static_cast<float>(sum[k] / count) : 0.0f;
    return mean;
}

/// How far the colour of the pixels within 6 pixels of a disc's edge lies from that of the
/// frame without fringes: the mean of |(r - g) - (r0 - g0)| + |(b - g) - (b0 - g0)|.
float seam_colour(const HostImage& clean, const HostImage& image, const Disc& disc) {
    double sum = 0.0;
    int count = 0;
    const int reach = static_cast<int>(disc.radius) + 7;
    for (int y = static_cast<int>(disc.y) - reach; y <= static_cast<int>(disc.y) + reach; ++y)
        for (int x = static_cast<int>(disc.x) - reach; x <= static_cast<int>(disc.x) + reach; ++x) {
            const float distance =
                std::hypot(static_cast<float>(x) + 0.5f - disc.x, static_cast<float>(y) + 0.5f - disc.y) - disc.radius;
            if (std::fabs(distance) > 6.0f) continue;
            const test::rgba c = clean.at(x, y), p = image.at(x, y);
            sum += std::fabs((p[0] - p[1]) - (c[0] - c[1])) + std::fabs((p[2] - p[1]) - (c[2] - c[1]));
            ++count;
        }
    return static_cast<float>(sum / count);
}

class GlowAndFringePictures : public GpuTest {
protected:
    /// Writes before.png and after.png of the whole frame, and before_detail.png and
    /// after_detail.png of a 128-pixel square from (left, top); returns the frame after.
    template <typename MakeKernel>
    HostImage picture(const char* effect, const HostImage& before, int left, int top, MakeKernel make_kernel) {
        const auto source = upload(queue(), before);
        const auto destination = test::filled_texture(queue(), before.width, before.height, 0.0f);
        auto kernel = make_kernel();
        kernel->process_textures(source, destination);
        const HostImage after{before.width, before.height, download(destination)};
        test::write_before_after(KORVELL_PICTURES_DIR, effect, before.width, before.height, before.pixels,
                                 after.pixels);
        const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/" + effect;
        EXPECT_TRUE(test::write_picture(folder, "before_detail", 512, 512, detail(before, left, top, 128)));
        EXPECT_TRUE(test::write_picture(folder, "after_detail", 512, 512, detail(after, left, top, 128)));
        return after;
    }

    const std::array<Disc, 3> discs = test::high_contrast_discs(width, height);
};

TEST_F(GlowAndFringePictures, ChromaticAberrationReduction) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = 100.0f;
    const HostImage clean = test::high_contrast_card(width, height);
    const HostImage fringed = test::with_lateral_fringes(clean);
    const HostImage after = picture("ca_reduction", fringed, 840, 150, [&] {
        return std::make_unique<CAReductionKernel>(queue(), state, nullptr, nullptr, false, "");
    });
    // The seams beside the highlights away from the centre, where the lens fringes them, lose
    // much of their colour (the middle disc sits where lateral aberration vanishes).
    for (const std::size_t d : {0u, 2u}) {
        SCOPED_TRACE("disc " + std::to_string(d));
        const float seams = seam_colour(clean, fringed, discs[d]);
        EXPECT_GT(seams, 0.1f) << "the frame has seams there";
        EXPECT_LT(seam_colour(clean, after, discs[d]), 0.6f * seams);
    }
    // Flat ground, 3 pixels from any change of colour, keeps its colour.
    const auto same = [](const test::rgba& a, const test::rgba& b) {
        return std::fabs(a[0] - b[0]) <= 1e-6f && std::fabs(a[1] - b[1]) <= 1e-6f && std::fabs(a[2] - b[2]) <= 1e-6f;
    };
    int flat = 0;
    for (int y = 3; y < height - 3; ++y)
        for (int x = 3; x < width - 3; ++x) {
            const test::rgba here = fringed.at(x, y);
            bool uniform = true;
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx) uniform = same(fringed.at(x + dx, y + dy), here);
            if (!uniform) continue;
            ++flat;
            const test::rgba out = after.at(x, y);
            for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(out[k], here[k], 3e-3f) << x << ", " << y;
        }
    EXPECT_GT(flat, width * height / 3);
}

TEST_F(GlowAndFringePictures, Halation) {
    State state;
    state.halation_options.enabled = true;
    const HostImage before = test::high_contrast_card(width, height);
    const HostImage after = picture("halation", before, 580, 330, [&] {
        return std::make_unique<HalationKernel>(queue(), state, nullptr, nullptr, false, "");
    });
    // A red rim hugs every disc on every side; a few pixels out the glow is gone.
    for (std::size_t d = 0; d < discs.size(); ++d)
        for (const Side side : sides) {
            SCOPED_TRACE("disc " + std::to_string(d) + ", " + side_names[side]);
            const auto rim = added(before, after, discs[d], 0.0f, 2.0f, side);
            EXPECT_GT(rim[0], 0.2f);
            EXPECT_GT(rim[0], 2.0f * rim[1]) << "mostly red";
            EXPECT_LT(added(before, after, discs[d], 8.0f, 32.0f, side)[0], 0.1f * rim[0]);
        }
}

TEST_F(GlowAndFringePictures, Bloom) {
    State state;
    state.bloom_options.enabled = true;
    const HostImage before = test::high_contrast_card(width, height);
    const HostImage after = picture("bloom", before, 580, 330, [&] {
        return std::make_unique<FilmBloomKernel>(queue(), state, nullptr, nullptr, false, "");
    });
    // Grey light spreads tens of pixels from every disc, fading outwards, alike on every side.
    for (std::size_t d = 0; d < discs.size(); ++d) {
        float mean = 0.0f;
        std::array<float, 4> middle{};
        for (const Side side : sides) {
            SCOPED_TRACE("disc " + std::to_string(d) + ", " + side_names[side]);
            const auto near = added(before, after, discs[d], 0.0f, 4.0f, side);
            const auto mid = added(before, after, discs[d], 8.0f, 16.0f, side);
            const auto far = added(before, after, discs[d], 32.0f, 64.0f, side);
            EXPECT_GT(near[1], 0.05f);
            EXPECT_GT(mid[1], 0.03f) << "it reaches well beyond the disc";
            EXPECT_GT(near[1], mid[1]);
            EXPECT_GT(mid[1], far[1]);
            EXPECT_NEAR(near[0], near[1], 5e-3f) << "grey";
            EXPECT_NEAR(near[2], near[1], 5e-3f) << "grey";
            middle[side] = added(before, after, discs[d], 4.0f, 8.0f, side)[1];
            mean += middle[side] / 4.0f;
        }
        for (const Side side : sides) EXPECT_NEAR(middle[side], mean, 0.3f * mean) << "disc " << d << ", " << side_names[side];
    }
}

TEST_F(GlowAndFringePictures, HalationAndBloom) {
    State state;
    state.halation_options.enabled = true;
    state.bloom_options.enabled = true;
    const HostImage before = test::high_contrast_card(width, height);
    const HostImage after = picture("halation_bloom", before, 580, 330, [&] {
        return std::make_unique<HalationBloomMixer>(queue(), state, nullptr, nullptr, false, "");
    });
    // Both show: the halation's red rim at the edge, the bloom's grey light beyond it.
    for (std::size_t d = 0; d < discs.size(); ++d)
        for (const Side side : sides) {
            SCOPED_TRACE("disc " + std::to_string(d) + ", " + side_names[side]);
            const auto rim = added(before, after, discs[d], 0.0f, 2.0f, side);
            EXPECT_GT(rim[0] - rim[1], 0.1f) << "the red rim";
            EXPECT_GT(rim[1], 0.05f) << "with the bloom's light";
            const auto mid = added(before, after, discs[d], 8.0f, 16.0f, side);
            EXPECT_GT(mid[1], 0.03f);
            EXPECT_NEAR(mid[0], mid[1], 0.015f) << "grey beyond the rim";
        }
}

} // namespace
} // namespace korvell
