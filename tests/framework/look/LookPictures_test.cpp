// Before/after pictures of the vignette, the print and the grain on the test card (the grain also
// on a grey ramp), written under the build folder (build/pictures/<effect>/) for a person to look
// at, with a few checks of what they show.
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/ScanGrainKernel.h"
#include "framework/look/VignetteKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostGrain.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef KORVELL_PICTURES_DIR
#error "KORVELL_PICTURES_DIR must name the pictures folder of the build"
#endif

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t card_width = 960, card_height = 540;

/// Writes `<pictures>/<effect>/<name>.png`.
bool write_picture(const std::string& effect, const std::string& name, const std::vector<float>& pixels) {
    return test::write_picture(std::string(KORVELL_PICTURES_DIR) + "/" + effect, name, static_cast<int>(card_width),
                               static_cast<int>(card_height), pixels);
}

/// The mean of one colour channel over a box of the card.
float mean(const std::vector<float>& pixels, std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, std::size_t k) {
    double sum = 0.0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) sum += pixels[(y * card_width + x) * 4 + k];
    return static_cast<float>(sum / static_cast<double>((x1 - x0) * (y1 - y0)));
}

class LookPictures : public GpuTest {
protected:
    template <typename MakeKernel>
    std::vector<float> render(MakeKernel make) {
        const auto source = upload(queue(), card_width, card_height, card_);
        const auto destination = TextureHolder::Make(queue(), desc_2d(card_width, card_height));
        auto kernel = make();
        kernel->process_textures(source, destination);
        return download(destination);
    }

    const std::vector<float> card_ = test::test_card(static_cast<int>(card_width), static_cast<int>(card_height));
};

TEST_F(LookPictures, Vignette) {
    ASSERT_TRUE(write_picture("vignette", "before", card_));
    struct picture {
        const char* name;
        float exposure, size, feather;
    };
    for (const picture& p : {picture{"after_defaults", -0.25f, 50.0f, 100.0f}, picture{"after_-2_stops", -2.0f, 50.0f, 40.0f},
                             picture{"after_+1_stop", 1.0f, 60.0f, 30.0f}}) {
        SCOPED_TRACE(p.name);
        State state;
        state.vignette_options.exposure.value = p.exposure;
        state.vignette_options.gradient[0].value = p.size;
        state.vignette_options.gradient[1].value = p.feather;
        const auto out = render([&] { return std::make_unique<VignetteKernel>(queue(), state, nullptr, nullptr, true, ""); });
        ASSERT_TRUE(write_picture("vignette", p.name, out));
        // The grey field in the bottom-left corner moves with the exposure.
        const std::size_t y0 = card_height - 40, y1 = card_height - 2;
        const float corner_before = mean(card_, 2, y0, 40, y1, 1), corner_after = mean(out, 2, y0, 40, y1, 1);
        if (p.exposure < 0.0f) {
            EXPECT_LT(corner_after, corner_before * 0.95f);
        } else {
            EXPECT_GT(corner_after, corner_before * 1.2f);
        }
    }
}

TEST_F(LookPictures, Print) {
    ASSERT_TRUE(write_picture("print", "before", card_));
    struct picture {
        const char* name;
        bool emulation;
        float exposure;
    };
    const picture pictures[] = {{"emulation_off_-2_stops", false, -2.0f}, {"emulation_off_+2_stops", false, 2.0f},
                                {"emulation_on_0_stops", true, 0.0f},     {"emulation_on_-2_stops", true, -2.0f},
                                {"emulation_on_+2_stops", true, 2.0f}};
    // The grey ramp's middle (value 0.5).
    const std::size_t x0 = card_width / 2 - 8, x1 = card_width / 2 + 8, y0 = card_height * 80 / 100, y1 = y0 + 16;
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        State state;
        state.print_options.print_film_emulation = p.emulation;
        state.print_options.exposure = p.exposure;
        const auto out = render([&] { return std::make_unique<FilmPrintKernel>(queue(), state, nullptr, nullptr, true, ""); });
        ASSERT_TRUE(write_picture("print", p.name, out));
        const float before = mean(card_, x0, y0, x1, y1, 1), after = mean(out, x0, y0, x1, y1, 1);
        if (p.exposure > 0.0f) {
            EXPECT_GT(after, before + 0.1f);
        }
        if (p.exposure < 0.0f) {
            EXPECT_LT(after, before - 0.1f);
        }
        // Emulation lifts black and lowers white.
        if (p.emulation) {
            const std::size_t black = card_width / 10 + 1, white = card_width * 9 / 10 - 4;
            EXPECT_GT(mean(out, black, y0, black + 3, y1, 1), 0.01f);
            EXPECT_LT(mean(out, white, y0, white + 3, y1, 1), 0.95f);
        }
    }
}

/// Grain is a matter of single pixels: it is rendered on a Full HD frame with the default canvas
/// (a grey ramp over the upper half, the test card over the lower half) and shown in crops at
/// 100 % (one picture pixel per frame pixel).
class GrainPictures : public GpuTest {
protected:
    static constexpr int frame_width = 1920, frame_height = 1080, half_height = frame_height / 2;

    struct crop {
        const char* subject;
        int x, y, width, height;
    };

    /// The upper half a grey ramp from black on the left to white on the right, the lower half
    /// the test card.
    static std::vector<float> ramp_and_card() {
        std::vector<float> pixels;
        pixels.reserve(static_cast<std::size_t>(frame_width * frame_height * 4));
        for (int y = 0; y < half_height; ++y)
            for (int x = 0; x < frame_width; ++x) {
                const float v = static_cast<float>(x) / static_cast<float>(frame_width - 1);
                pixels.insert(pixels.end(), {v, v, v, 1.0f});
            }
        const auto card = test::test_card(frame_width, frame_height - half_height);
        pixels.insert(pixels.end(), card.begin(), card.end());
        return pixels;
    }

    static std::vector<float> cropped(const std::vector<float>& pixels, const crop& c) {
        std::vector<float> out;
        out.reserve(static_cast<std::size_t>(c.width * c.height * 4));
        for (int y = c.y; y < c.y + c.height; ++y) {
            const auto row = pixels.begin() + static_cast<std::ptrdiff_t>((y * frame_width + c.x) * 4);
            out.insert(out.end(), row, row + c.width * 4);
        }
        return out;
    }
};

TEST_F(GrainPictures, GreyRampAndTestCard) {
    const auto frame = ramp_and_card();
    // The ramp's full width, and the card's colour patches, ring and grid.
    const crop ramp{"ramp", 0, 150, frame_width, 240};
    const crop card{"card", 640, half_height + 80, 640, 360};
    const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/grain";
    for (const crop& c : {ramp, card})
        ASSERT_TRUE(test::write_picture(folder, std::string(c.subject) + "_before", c.width, c.height, cropped(frame, c)));
    struct grain_case {
        const char* name;
        int type;
        float amount;
    };
    for (const grain_case g : {grain_case{"film_grain_defaults", 0, 20.0f}, grain_case{"film_grain_amount_100", 0, 100.0f},
                               grain_case{"scan_grain_defaults", 1, 20.0f}}) {
        SCOPED_TRACE(g.name);
        State state;
        state.grain_options.type = g.type;
        state.grain_options.amount.value = g.amount;
        std::unique_ptr<Kernel> kernel;
        if (g.type == 0) kernel = std::make_unique<FilmGrainKernel>(queue(), state, nullptr, nullptr, true, "");
        else kernel = std::make_unique<ScanGrainKernel>(queue(), state, nullptr, nullptr, true, "");
        const auto destination = TextureHolder::Make(queue(), desc_2d(frame_width, frame_height));
        kernel->process_textures(upload(queue(), frame_width, frame_height, frame), destination);
        const auto after = download(destination);
        for (const crop& c : {ramp, card})
            ASSERT_TRUE(test::write_picture(folder, std::string(c.subject) + "_" + g.name, c.width, c.height, cropped(after, c)));

        // Mid-grey keeps its level and gains grain.
        const auto middle = cropped(after, {"", 900, 150, 120, 240});
        const auto [mean, spread] = test::channel_moments(middle, 1);
        EXPECT_NEAR(mean, 0.5, 0.02);
        EXPECT_GT(spread, 0.003);
    }
}

} // namespace
} // namespace korvell
