// Before/after pictures of the film processor on the test card, written under the build folder
// (build/pictures/film/) for a person to look at: this build's default chain for one frame, and a
// heavy chain that adds grain, halation, bloom and the vignette to it, with much more damage.
#include "framework/processor/FeatureState.h"
#include "framework/processor/Film.h"
#include "framework/time/RandomTimeCurveSet.h"
#include "framework/time/TimeCurveEngine.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

bool write_picture(const std::string& name, const std::vector<float>& pixels) {
    return test::write_picture(std::string(KORVELL_PICTURES_DIR) + "/film", name, static_cast<int>(card_width),
                               static_cast<int>(card_height), pixels);
}

/// The State of the fifth frame after the instance's first, from a fixed seed, so that film
/// breath and gate weave show.
State fifth_frame(const State& settings) {
    seed_time_curve_engine(5);
    RandomTimeCurveSet curves;
    State frame = settings;
    for (int i = 0; i < 6; ++i) {
        frame = settings;
        curves.apply_to_state(frame);
    }
    return frame;
}

State heavy_chain() {
    State state = processor::build_state();
    for (bool* present : {&state.grain_options.include, &state.halation_options.include, &state.bloom_options.include})
        *present = true;
    state.grain_options.enabled = true;
    state.halation_options.enabled = true;
    state.bloom_options.enabled = true;
    state.vignette_options.include = true;
    state.vignette_options.enabled = true;
    state.print_options.exposure = 0.3f;
    state.print_options.tonal_contrast.value = 25.0f;
    // Eight times the damage of each type, so that a person sees it on a picture of this size.
    for (states::PatchState type : state.film_damage.get_damage_types()) {
        type.amount.value *= 8.0f;
        state.film_damage.set_patch_state(type);
    }
    state.film_damage.total_amount.value = 50.0f;
    state.gate_weave.translate_curve_x.impact.value = 100.0f;
    state.gate_weave.translate_curve_y.impact.value = 100.0f;
    return state;
}

class FilmPictures : public GpuTest {
protected:
    std::vector<float> render(const State& state) {
        const auto film = std::make_shared<processor::Film>(queue(), state, nullptr, nullptr, nullptr, false, "");
        film->set_source(upload(queue(), card_width, card_height, card_));
        const auto destination = TextureHolder::Make(queue(), desc_2d(card_width, card_height));
        film->set_destination(destination);
        film->process_default();
        return download(destination);
    }

    const std::vector<float> card_ = test::test_card(static_cast<int>(card_width), static_cast<int>(card_height));
};

TEST_F(FilmPictures, DefaultAndHeavyChains) {
    ASSERT_TRUE(write_picture("before", card_));
    struct picture {
        const char* name;
        State state;
    };
    for (const picture& p : {picture{"after_default", fifth_frame(processor::build_state())},
                             picture{"after_heavy", fifth_frame(heavy_chain())}}) {
        SCOPED_TRACE(p.name);
        const auto out = render(p.state);
        ASSERT_TRUE(write_picture(p.name, out));
        for (const float v : out) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NE(out, card_);
    }
}

} // namespace
} // namespace korvell
