// Before/after pictures of the false-colour and clipping monitors on the test card and on a grey
// ramp, written under the build folder (build/pictures/<monitor>/) for a person to look at, with
// a few checks of what they show.
#include "framework/look/ClippingColorsKernel.h"
#include "framework/look/FalseColorsKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostMonitors.h"
#include "tests/framework/processor/SettingsGuard.h"
#include "tests/framework/support/KernelImages.h"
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

constexpr int card_width = 960, card_height = 540;

/// Black to 1.2 left to right, so every false-colour zone and both clipping colours show.
std::vector<float> grey_ramp() {
    std::vector<float> pixels;
    for (int y = 0; y < card_height; ++y)
        for (int x = 0; x < card_width; ++x) {
            const float v = 1.2f * static_cast<float>(x) / static_cast<float>(card_width - 1);
            pixels.insert(pixels.end(), {v, v, v, 1.0f});
        }
    return pixels;
}

bool write_picture(const std::string& monitor, const std::string& name, const std::vector<float>& pixels) {
    return test::write_picture(std::string(KORVELL_PICTURES_DIR) + "/" + monitor, name, card_width, card_height, pixels);
}

class MonitorPictures : public test::GpuTest {
protected:
    std::vector<float> render(Kernel& kernel, const std::vector<float>& pixels) {
        const auto source = test::upload(queue(), card_width, card_height, pixels);
        const auto destination = TextureHolder::Make(queue(), test::desc_2d(card_width, card_height));
        kernel.process_textures(source, destination);
        return test::download(destination);
    }

    const std::vector<float> card_ = test::test_card(card_width, card_height);
    const std::vector<float> ramp_ = grey_ramp();
};

TEST_F(MonitorPictures, FalseColors) {
    const test::SettingsGuard guard;
    // As the plug-in sets it when it loads.
    processor::set_false_colors_overlay_type(1000);
    struct picture {
        const char* name;
        const std::vector<float>& source;
        bool legend;
    };
    const picture pictures[] = {{"card", card_, true}, {"card_no_legend", card_, false}, {"ramp", ramp_, true}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(write_picture("false_colors", std::string(p.name) + "_before", p.source));
        FalseColorsKernel kernel(queue(), {p.legend}, nullptr, nullptr, true, "");
        const auto out = render(kernel, p.source);
        ASSERT_TRUE(write_picture("false_colors", std::string(p.name) + "_after", out));
        // Right of the legend every pixel is a palette colour of its luminance.
        const int x = card_width * 3 / 4, y = card_height / 2;
        const auto expected = test::false_color(test::pixel(p.source, card_width, x, y));
        ASSERT_TRUE(expected);
        const test::rgba got = test::pixel(out, card_width, x, y);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], (*expected)[k], 1e-5f);
    }
}

TEST_F(MonitorPictures, ClippingColors) {
    struct picture {
        const char* name;
        const std::vector<float>& source;
    };
    for (const auto& p : {picture{"card", card_}, picture{"ramp", ramp_}}) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(write_picture("clipping_colors", std::string(p.name) + "_before", p.source));
        // The post chain's thresholds.
        ClippingColorsKernel kernel(queue(), {5.0f / 255.0f, 250.0f / 255.0f}, nullptr, nullptr, true, "");
        const auto out = render(kernel, p.source);
        ASSERT_TRUE(write_picture("clipping_colors", std::string(p.name) + "_after", out));
    }
    ClippingColorsKernel kernel(queue(), {5.0f / 255.0f, 250.0f / 255.0f}, nullptr, nullptr, true, "");
    const auto out = render(kernel, ramp_);
    const test::rgba black = test::pixel(out, card_width, 0, 10), white = test::pixel(out, card_width, card_width - 1, 10);
    EXPECT_EQ(black, (test::rgba{0, 0, 1, 1}));
    EXPECT_EQ(white, (test::rgba{1, 0, 0, 1}));
    EXPECT_EQ(test::pixel(out, card_width, card_width / 3, 10), test::pixel(ramp_, card_width, card_width / 3, 10));
}

} // namespace
} // namespace korvell
