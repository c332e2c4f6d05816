// Before/after pictures of the overscan with each built-in film gate on the test card, written
// under the build folder (build/pictures/overscan/) for a person to look at, with a few checks
// of what they show.
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <ostream>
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

constexpr int card_width = 1920, card_height = 1080;

float mean_luma(const std::vector<float>& pixels, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float* p = &pixels[(static_cast<std::size_t>(y) * card_width + static_cast<std::size_t>(x)) * 4];
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
    return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
}

struct picture_case {
    const char* name;
    std::size_t gate;
    std::int32_t orientation;
    std::int32_t perforation_mode;
};

void PrintTo(const picture_case& c, std::ostream* out) { *out << c.name; }

class OverscanPictures : public GpuTest, public ::testing::WithParamInterface<picture_case> {};

TEST_P(OverscanPictures, OfEachGate) {
    const picture_case& c = GetParam();
    const auto ids = gate_repo_instance().get_ids({});
    ASSERT_LT(c.gate, ids.size());
    const auto definition = gate_repo_instance().get(ids[c.gate]);
    ASSERT_NE(definition, nullptr);

    State state;
    state.overscan.enabled = true;
    state.overscan.id = definition->id;
    state.overscan.film_orientation = c.orientation;
    state.overscan.perforation_mode = c.perforation_mode;
    const auto card = test::test_card(card_width, card_height);
    const auto source = upload(queue(), card_width, card_height, card);
    const auto destination = TextureHolder::Make(queue(), desc_2d(card_width, card_height));
    OverscanKernel kernel(queue(), state, source, destination, true, "");
    kernel.process();
    const auto out = download(destination);
    ASSERT_NE(kernel.get_overscan_mask(), nullptr);
    const auto mask = download(kernel.get_overscan_mask());

    const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/overscan";
    const std::string name = std::to_string(c.gate + 1) + "_" + c.name;
    // One case writes the card itself; the cases run in processes of their own, at once.
    if (c.gate == 0) {
        ASSERT_TRUE(test::write_picture(folder, "before", card_width, card_height, card));
    }
    ASSERT_TRUE(test::write_picture(folder, "after_" + name, card_width, card_height, out));
    ASSERT_TRUE(test::write_picture(folder, "mask_" + name, card_width, card_height, mask));

    // The centre of the card shows through the window; the gate's border darkens the sides (the
    // top and bottom for horizontal film).
    const float centre = mean_luma(out, 860, 440, 1060, 640);
    EXPECT_NEAR(centre, mean_luma(card, 860, 440, 1060, 640), 0.05f);
    const float side = c.orientation == 1 ? mean_luma(out, 700, 0, 1200, 25) : mean_luma(out, 0, 400, 25, 680);
    EXPECT_LT(side, 0.5f * mean_luma(card, 700, 400, 1200, 680));
}

INSTANTIATE_TEST_SUITE_P(
    Gates, OverscanPictures,
    ::testing::Values(picture_case{"super_8mm", 0, 0, 0}, picture_case{"standard_16mm", 1, 0, 0},
                      picture_case{"super_16mm", 2, 0, 0}, picture_case{"ultra_16mm", 3, 0, 0},
                      picture_case{"super_35mm", 4, 0, 0}, picture_case{"widescreen_35mm", 5, 0, 0},
                      picture_case{"ultra_panavision_65mm", 6, 0, 0},
                      picture_case{"super_35mm_positive", 4, 0, 1},
                      picture_case{"super_35mm_horizontal", 4, 1, 0}),
    [](const ::testing::TestParamInfo<picture_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvell
