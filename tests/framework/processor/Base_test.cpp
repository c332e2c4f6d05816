#include "framework/processor/Base.h"

#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/VignetteKernel.h"
#include "framework/look/WBKernel.h"
#include "framework/processor/FeatureState.h"
#include "gpu/TextureHolder.h"
#include "tests/framework/processor/ChainRuns.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <array>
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

/// A State whose every wired step changes a picture visibly.
State visible_look(State state) {
    state.input.include = true;
    state.input.enabled = true;
    state.input.wb.temperature.value = 30.0f;
    state.film_compression.include = true;
    state.film_compression.enabled = true;
    state.expand.include = true;
    state.expand.enabled = true;
    state.expand.blacks.value = 5.0f;
    state.expand.whites.value = 90.0f;
    state.vignette_options.include = true;
    state.vignette_options.enabled = true;
    state.vignette_options.exposure.value = -1.5f;
    state.vignette_options.gradient[0].value = 20.0f;
    state.overscan.enabled = false;
    state.print_options.enabled = true;
    state.print_options.exposure = 0.5f;
    state.print_options.tonal_contrast.value = 20.0f;
    state.print_options.saturation.value = 60.0f;
    state.print_options.color_head.enabled = true;
    state.print_options.color_head.yellow.value = 20.0f;
    state.print_options.color_head.cyan.value = -10.0f;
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
    // Vignette, film print, colour head, saturation (the input and output transforms, overscan
    // and film damage join them as their kernels land). Overscan is on by default in this build,
    // so the chain's vignette stays off (its panel's switch defaults to off anyway); film breath
    // switches on the print, the colour head and the saturation.
    ASSERT_EQ(base->size(), 4u);
    EXPECT_EQ(step(*base, base->vignette_kernel()), std::make_pair(0, false));
    EXPECT_EQ(step(*base, base->film_print_kernel()), std::make_pair(1, true));
    EXPECT_EQ(step(*base, base->color_head_kernel()), std::make_pair(2, true));
    EXPECT_EQ(step(*base, base->film_saturation_kernel()), std::make_pair(3, true));
    EXPECT_FALSE(base->white_balance_kernel());
    EXPECT_FALSE(base->film_compression_kernel());
    EXPECT_FALSE(base->film_expand_kernel());
}

TEST_F(BaseTest, KernelsExistOnlyForTheToolsPresentInChainOrder) {
    struct row {
        const char* name;
        void (*present)(State&);
        std::vector<const char*> steps;
    };
    const row rows[] = {
        {"none", [](State&) {}, {}},
        {"input: white balance", [](State& s) { s.input.include = true; }, {"white balance"}},
        {"film compression", [](State& s) { s.film_compression.include = true; }, {"film compression"}},
        {"vignette", [](State& s) { s.vignette_options.include = true; }, {"vignette"}},
        {"print: print and saturation", [](State& s) { s.print_options.include = true; }, {"film print", "saturation"}},
        {"expand", [](State& s) { s.expand.include = true; }, {"expand"}},
        {"colour head", [](State& s) { s.print_options.color_head.include = true; }, {"colour head"}},
        {"film breath alone: colour head and saturation", [](State& s) { s.film_breath.include = true; },
         {"colour head", "saturation"}},
        {"all of them",
         [](State& s) {
             s.input.include = s.film_compression.include = s.vignette_options.include = s.print_options.include = true;
             s.expand.include = s.print_options.color_head.include = s.film_breath.include = true;
         },
         {"white balance", "film compression", "vignette", "film print", "expand", "colour head", "saturation"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        State state = test::no_tools_state();
        r.present(state);
        const auto base = make(state);
        const std::vector<std::pair<const char*, std::shared_ptr<Kernel>>> members = {
            {"white balance", base->white_balance_kernel()}, {"film compression", base->film_compression_kernel()},
            {"vignette", base->vignette_kernel()},           {"film print", base->film_print_kernel()},
            {"expand", base->film_expand_kernel()},          {"colour head", base->color_head_kernel()},
            {"saturation", base->film_saturation_kernel()}};
        std::vector<const char*> steps(base->size(), "?");
        for (const auto& [name, kernel] : members) {
            if (!kernel) continue;
            const int index = base->index_of(kernel);
            ASSERT_GE(index, 0) << name;
            steps[static_cast<std::size_t>(index)] = name;
        }
        ASSERT_EQ(steps.size(), r.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_STREQ(steps[i], r.steps[i]) << "step " << i;
    }
}

TEST_F(BaseTest, UpdateSwitchesTheStepsFromTheEnabledFlags) {
    struct flags {
        bool input, compression, vignette, overscan, breath, print, head, expand;
    };
    struct row {
        const char* name;
        flags set;
        // white balance, compression, vignette, print, saturation, colour head, expand
        std::array<bool, 7> on;
    };
    const row rows[] = {
        {"all off", {}, {false, false, false, false, false, false, false}},
        {"input: white balance", {.input = true}, {true, false, false, false, false, false, false}},
        {"film compression", {.compression = true}, {false, true, false, false, false, false, false}},
        {"vignette", {.vignette = true}, {false, false, true, false, false, false, false}},
        {"vignette under overscan", {.vignette = true, .overscan = true}, {false, false, false, false, false, false, false}},
        {"print: print and saturation", {.print = true}, {false, false, false, true, true, false, false}},
        {"colour head", {.head = true}, {false, false, false, false, false, true, false}},
        {"film breath: print, saturation and colour head", {.breath = true}, {false, false, false, true, true, true, false}},
        {"expand", {.expand = true}, {false, false, false, false, false, false, true}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        State state = visible_look(test::no_tools_state());
        state.film_breath.include = state.print_options.include = state.print_options.color_head.include = true;
        const auto base = make(state);
        state = test::all_effects_off(state);
        state.input.enabled = r.set.input;
        state.film_compression.enabled = r.set.compression;
        state.vignette_options.enabled = r.set.vignette;
        state.overscan.enabled = r.set.overscan;
        state.film_breath.enabled = r.set.breath;
        state.print_options.enabled = r.set.print;
        state.print_options.color_head.enabled = r.set.head;
        state.expand.enabled = r.set.expand;
        state.print_options.exposure = 0.25f;
        base->update(state);
        const std::array<std::shared_ptr<Kernel>, 7> kernels = {
            base->white_balance_kernel(), base->film_compression_kernel(), base->vignette_kernel(),
            base->film_print_kernel(),    base->film_saturation_kernel(),  base->color_head_kernel(),
            base->film_expand_kernel()};
        for (std::size_t k = 0; k < kernels.size(); ++k) EXPECT_EQ(step(*base, kernels[k]).second, r.on[k]) << "kernel " << k;
        // The kernels hold the State of the last update.
        EXPECT_EQ(base->vignette_kernel()->get_state().vignette_options, state.vignette_options);
        EXPECT_EQ(base->film_print_kernel()->get_state().print_options.exposure, 0.25f);
        EXPECT_EQ(base->film_print_kernel()->get_state().film_breath.enabled, r.set.breath);
    }
}

TEST_F(BaseTest, TheColourHeadIsAddedOffAndWaitsForTheUpdate) {
    const State state = processor::build_state();
    const auto base = std::make_shared<Base>(queue(), state, nullptr, nullptr, false, "");
    EXPECT_FALSE(step(*base, base->color_head_kernel()).second);
    EXPECT_TRUE(step(*base, base->film_saturation_kernel()).second);
    base->update(state);
    EXPECT_TRUE(step(*base, base->color_head_kernel()).second);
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
    const State state = visible_look(processor::build_state());
    const auto pixels = test::hdr_frame(width, height);

    // The steps by hand in chain order, each into a texture of its own.
    const std::vector<std::shared_ptr<Kernel>> by_hand = {
        std::make_shared<WBKernel>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<FilmCompression>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<VignetteKernel>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<FilmPrintKernel>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<FilmExpandKernel>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<ColorHeadKernel>(queue(), state, nullptr, nullptr, false, ""),
        std::make_shared<FilmSaturationKernel>(queue(), state, nullptr, nullptr, false, "")};
    auto current = upload(queue(), width, height, pixels);
    auto previous = download(current);
    for (const auto& kernel : by_hand) {
        const auto next = TextureHolder::Make(queue(), desc_2d(width, height));
        kernel->process_textures(current, next);
        const auto now = download(next);
        ASSERT_NE(now, previous) << kernel->get_name() << " changed nothing";
        previous = now;
        current = next;
    }
    test::expect_every_way_gives(
        queue(),
        [&] {
            const auto base = make(state);
            base->update(state);
            EXPECT_EQ(base->size(), by_hand.size());
            return base;
        },
        width, height, pixels, previous, 1e-6f);
}

} // namespace
} // namespace korvell
