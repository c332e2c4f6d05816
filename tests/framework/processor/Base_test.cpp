#include "framework/processor/Base.h"

#include "framework/look/FilmPrintKernel.h"
#include "framework/look/VignetteKernel.h"
#include "framework/processor/FeatureState.h"
#include "gpu/TextureHolder.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace korvell {
namespace {

using processor::Base;
using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t width = 64, height = 4;

/// A State whose print and vignette steps change a picture visibly.
State visible_look(State state) {
    state.vignette_options.enabled = true;
    state.vignette_options.exposure.value = -1.5f;
    state.vignette_options.gradient[0].value = 20.0f;
    state.overscan.enabled = false;
    state.print_options.enabled = true;
    state.print_options.exposure = 0.5f;
    state.print_options.tonal_contrast.value = 20.0f;
    return state;
}

class BaseTest : public GpuTest {
protected:
    std::shared_ptr<Base> make(const State& state) {
        return std::make_shared<Base>(queue(), state, nullptr, nullptr, false, "");
    }
    /// The step's position and enabled flag; -1 when the kernel is not in the chain.
    template <typename K>
    static std::pair<int, bool> step(const Base& base, const std::shared_ptr<K>& kernel) {
        const int index = base.index_of(kernel);
        return {index, base.is_enabled(index)};
    }
};

TEST_F(BaseTest, ThisBuildsStateGivesTheWiredStepsInChainOrderWithTheirFlags) {
    auto base = make(processor::build_state());
    base->update(processor::build_state());
    EXPECT_EQ(base->get_name(), "Base Filter");
    ASSERT_TRUE(base->vignette_kernel());
    ASSERT_TRUE(base->film_print_kernel());
    EXPECT_EQ(base->size(), 2u);
    // Overscan is on by default in this build: the chain's vignette stays off (and the vignette
    // panel's switch defaults to off anyway); film breath and the print are on.
    EXPECT_EQ(step(*base, base->vignette_kernel()), std::make_pair(0, false));
    EXPECT_EQ(step(*base, base->film_print_kernel()), std::make_pair(1, true));
}

TEST_F(BaseTest, KernelsExistOnlyForTheToolsPresent) {
    struct row {
        const char* name;
        bool vignette, print;
    };
    for (const row& r : {row{"none", false, false}, row{"vignette", true, false}, row{"print", false, true},
                         row{"both", true, true}}) {
        SCOPED_TRACE(r.name);
        State state = test::no_tools_state();
        state.vignette_options.include = r.vignette;
        state.print_options.include = r.print;
        const auto base = make(state);
        EXPECT_EQ(static_cast<bool>(base->vignette_kernel()), r.vignette);
        EXPECT_EQ(static_cast<bool>(base->film_print_kernel()), r.print);
        EXPECT_EQ(base->size(), static_cast<std::size_t>(r.vignette) + static_cast<std::size_t>(r.print));
        if (r.vignette && r.print) {
            EXPECT_LT(base->index_of(base->vignette_kernel()), base->index_of(base->film_print_kernel()));
        }
    }
}

TEST_F(BaseTest, UpdateSwitchesTheStepsFromTheEnabledFlags) {
    struct row {
        const char* name;
        bool vignette, overscan, breath, print;
        bool vignette_on, print_on;
    };
    for (const row& r : {row{"all off", false, false, false, false, false, false},
                         row{"vignette", true, false, false, false, true, false},
                         row{"vignette under overscan", true, true, false, false, false, false},
                         row{"print", false, false, false, true, false, true},
                         row{"film breath switches the print on", false, false, true, false, false, true},
                         row{"breath and print", false, true, true, true, false, true}}) {
        SCOPED_TRACE(r.name);
        State state = processor::feature_state(processor::build_feature_word_1, 0);
        state.vignette_options.include = true;
        const auto base = make(state);
        state.vignette_options.enabled = r.vignette;
        state.overscan.enabled = r.overscan;
        state.film_breath.enabled = r.breath;
        state.print_options.enabled = r.print;
        state.print_options.exposure = 0.25f;
        state.vignette_options.exposure.value = -1.0f;
        base->update(state);
        EXPECT_EQ(step(*base, base->vignette_kernel()).second, r.vignette_on);
        EXPECT_EQ(step(*base, base->film_print_kernel()).second, r.print_on);
        // The kernels hold the State of the last update.
        EXPECT_EQ(base->vignette_kernel()->get_state().vignette_options, state.vignette_options);
        EXPECT_EQ(base->film_print_kernel()->get_state().print_options.enabled, r.print);
        EXPECT_EQ(base->film_print_kernel()->get_state().print_options.exposure, 0.25f);
        EXPECT_EQ(base->film_print_kernel()->get_state().film_breath.enabled, r.breath);
    }
}

TEST_F(BaseTest, TheAuxTextureReachesTheVignetteOnlyWhileOverscanIsOff) {
    const auto aux = TextureHolder::Make(queue(), desc_2d(4, 4));
    State state = processor::build_state();
    state.vignette_options.include = true;
    {
        const auto base = make(state);
        base->set_aux_texture(aux);
        EXPECT_EQ(base->get_aux_texture(), aux);
        state.overscan.enabled = true;
        base->update(state);
        EXPECT_EQ(base->vignette_kernel()->get_aux_texture(), nullptr);
        state.overscan.enabled = false;
        base->update(state);
        EXPECT_EQ(base->vignette_kernel()->get_aux_texture(), aux);
        // Back under overscan the kernel keeps what it had.
        state.overscan.enabled = true;
        base->update(state);
        EXPECT_EQ(base->vignette_kernel()->get_aux_texture(), aux);
    }
}

TEST_F(BaseTest, ConversionIsNeededForWorkingFormToolsOrAnotherInputSpace) {
    const State off = test::all_effects_off(State{});
    EXPECT_FALSE(Base::conversion_needed(off));

    State other_space = off;
    other_space.input.space.id = "rec_2020_g22";
    EXPECT_TRUE(Base::conversion_needed(other_space));
    // Only the id counts.
    State renamed = off;
    renamed.input.space.name = "Another name";
    renamed.input.space.expandable = 1;
    EXPECT_FALSE(Base::conversion_needed(renamed));

    const std::vector<std::pair<const char*, void (*)(State&)>> flags = {
        {"ca reduction", [](State& s) { s.input.ca_reduction.enabled = true; }},
        {"expand", [](State& s) { s.expand.enabled = true; }},
        {"print", [](State& s) { s.print_options.enabled = true; }},
        {"colour head", [](State& s) { s.print_options.color_head.enabled = true; }},
        {"film", [](State& s) { s.film.enabled = true; }},
        {"grain", [](State& s) { s.grain_options.enabled = true; }},
        {"bloom", [](State& s) { s.bloom_options.enabled = true; }},
        {"halation", [](State& s) { s.halation_options.enabled = true; }},
        {"vignette", [](State& s) { s.vignette_options.enabled = true; }},
        {"film breath", [](State& s) { s.film_breath.enabled = true; }},
    };
    for (const auto& [name, set] : flags) {
        SCOPED_TRACE(name);
        State state = off;
        set(state);
        EXPECT_TRUE(Base::conversion_needed(state));
    }
    // Tools outside the working form do not call for the transforms.
    State damage = off;
    damage.film_damage.enabled = true;
    damage.overscan.enabled = true;
    damage.gate_weave.enabled = true;
    EXPECT_FALSE(Base::conversion_needed(damage));
}

TEST_F(BaseTest, TheCameraIsOnForTheCameraSourceWithItsProfileEnabled) {
    State state;
    EXPECT_FALSE(Base::camera_on(state));
    state.input.space.type = KRVL_Camera;
    EXPECT_TRUE(Base::camera_on(state));
    state.input.camera.enabled = false;
    EXPECT_FALSE(Base::camera_on(state));
}

TEST_F(BaseTest, AChainWithoutStepsCopiesItsSource) {
    const auto base = make(test::no_tools_state());
    EXPECT_EQ(base->size(), 0u);
    const auto pixels = test::hdr_frame(width, height);
    const auto source = upload(queue(), width, height, pixels);
    const auto destination = test::filled_texture(queue(), width, height, -7.0f);
    base->process_textures(source, destination, true);
    EXPECT_EQ(download(destination), pixels);
}

/// The chain runs its steps in order, and in place gives what separate textures give: every
/// wired step reads only its own pixel.
TEST_F(BaseTest, InPlaceTheChainGivesWhatItsStepsGiveOneAfterTheOther) {
    State state = visible_look(processor::build_state());
    state.vignette_options.include = true;
    const auto pixels = test::hdr_frame(width, height);
    const auto source = upload(queue(), width, height, pixels);

    // The steps by hand, each into a texture of its own.
    const auto after_vignette = TextureHolder::Make(queue(), desc_2d(width, height));
    const auto expected = TextureHolder::Make(queue(), desc_2d(width, height));
    VignetteKernel(queue(), state, nullptr, nullptr, false, "").process_textures(source, after_vignette);
    FilmPrintKernel(queue(), state, nullptr, nullptr, false, "").process_textures(after_vignette, expected);
    const auto want = download(expected);
    ASSERT_NE(want, download(after_vignette));
    ASSERT_NE(download(after_vignette), pixels);

    struct row {
        const char* name;
        bool in_place, one_texture;
    };
    for (const row& r : {row{"separate textures", false, false}, row{"in place", true, false},
                         row{"in place on the source itself", true, true}}) {
        SCOPED_TRACE(r.name);
        const auto base = make(state);
        base->update(state);
        const auto input = upload(queue(), width, height, pixels);
        const auto output = r.one_texture ? input : test::filled_texture(queue(), width, height, -7.0f);
        base->process_textures(input, output, r.in_place);
        const auto got = download(output);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6f) << "at " << i;
    }
}

} // namespace
} // namespace korvell
