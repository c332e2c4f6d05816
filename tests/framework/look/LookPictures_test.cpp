// Before/after pictures of the vignette and the print on the test card, written under the build
// folder (build/pictures/<effect>/) for a person to look at, with a few checks of what they show.
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/VignetteKernel.h"
#include "gpu/TextureHolder.h"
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

} // namespace
} // namespace korvell
