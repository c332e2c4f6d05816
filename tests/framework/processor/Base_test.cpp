/*
 * Tests processor::Base, the chain that builds one kernel per tool the State includes and orders
 * them from input transform to output transform. Construction decides from the include flags which
 * kernels exist. update switches each step on or off from the enabled flags and hands the State to
 * the kernels, and overscan listeners pass the gate mask to film damage, the halation-bloom step,
 * film grain and colour head. The last tests run pixels through the chain: an empty chain copies,
 * transforms of the default space dispatch no kernel, and in place the chain gives what its steps
 * give one after another.
 */
#include "framework/processor/Base.h"

#include "framework/damage/FilmDamageKernel.h"
#include "framework/gate/OverscanKernel.h"
#include "framework/look/CAReductionKernel.h"
#include "framework/look/CLutNormalize.h"
#include "framework/look/CameraProfile.h"
#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/FilmProfile.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "framework/look/ScanGrainKernel.h"
#include "framework/look/SourceBoost.h"
#include "framework/look/StreamTransform.h"
#include "framework/look/VignetteKernel.h"
#include "framework/look/WBKernel.h"
#include "framework/processor/FeatureState.h"
#include "gpu/runtime/KernelProfiler.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/processor/ChainRuns.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/processor/ChainSteps.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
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

// A small frame for the pixel tests; the overscan case uses a larger one of its own.
constexpr std::size_t width = 64, height = 4;

/// A State in which every wired step changes a picture visibly (the stream transforms of the
/// default space and the camera profile of a space that is no camera excepted).
State visible_look(State state) {
    // Each tool is set away from its neutral value so that a running step shows in the pixels; the
    // in-place test checks this for every step it marks as changing.
    state.input.include = true;
    state.input.enabled = true;
    state.input.wb.temperature.value = 30.0f;
    state.input.developer.enabled = true;
    state.input.developer.contrast.value = 30.0f;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = 100.0f;
    state.film_compression.include = true;
    state.film_compression.enabled = true;
    // Halation and bloom included together, so the chain builds the one mixer rather than either
    // kernel alone.
    state.halation_options.include = state.bloom_options.include = true;
    state.halation_options.enabled = state.bloom_options.enabled = true;
    state.halation_options.exposure.threshold.value = 10.0f;
    state.bloom_options.bloom.thresholds.upper_value = 10.0f;
    state.expand.include = true;
    state.expand.enabled = true;
    state.expand.blacks.value = 5.0f;
    state.expand.whites.value = 90.0f;
    state.vignette_options.include = true;
    state.vignette_options.enabled = true;
    state.vignette_options.exposure.value = -1.5f;
    state.vignette_options.gradient[0].value = 20.0f;
    // Overscan starts off here; the in-place test sets it per row.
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
        // Every test builds its Base the same way on the test queue, from the State alone.
        return std::make_shared<Base>(queue(), state, nullptr, nullptr, false, "");
    }
    /// The kernels of a Base by name; empty pointers for those it did not make.
    static test::named_kernels members(const Base& base) {
        // These display names are the ones every expected list below uses; a new kernel accessor
        // needs an entry here or its step cannot be named.
        return {{"input transform", base.input_transform()},
                {"source boost", base.source_boost_kernel()},
                {"camera profile", base.camera_profile_kernel()},
                {"CA reduction", base.ca_reduction_kernel()},
                {"white balance", base.white_balance_kernel()},
                {"film compression", base.film_compression_kernel()},
                {"mixer", base.halation_bloom_mixer()},
                {"halation", base.halation_kernel()},
                {"bloom", base.bloom_kernel()},
                {"vignette", base.vignette_kernel()},
                {"overscan", base.overscan_kernel()},
                {"film grain", base.film_grain_kernel()},
                {"scan grain", base.scan_grain_kernel()},
                {"film print", base.film_print_kernel()},
                {"film normalize", base.film_normalize_kernel()},
                {"film profile", base.film_profile_kernel()},
                {"print profile", base.film_print_profile_kernel()},
                {"Cineon print log", base.cineon_print_log_transform()},
                {"expand", base.film_expand_kernel()},
                {"colour head", base.color_head_kernel()},
                {"film damage", base.film_damage_kernel()},
                {"saturation", base.film_saturation_kernel()},
                {"output transform", base.output_transform()}};
    }
    // steps lists every step in chain order; enabled_steps keeps only those switched on.
    static test::step_names steps(const Base& base) { return test::chain_steps(base, members(base)); }
    static test::step_names enabled_steps(const Base& base) { return test::enabled_chain_steps(base, members(base)); }
    template <typename K>
    static bool enabled(const Base& base, const std::shared_ptr<K>& kernel) {
        // index_of finds the kernel's place in the chain and is_enabled reads that step's flag.
        return base.is_enabled(base.index_of(kernel));
    }
};

using names = test::step_names;

TEST_F(BaseTest, ThisBuildsStateGivesItsStepsInChainOrderWithTheirFlags) {
    // Built and then updated with the same build_state, so the flags come from update.
    const auto base = make(processor::build_state());
    base->update(processor::build_state());
    EXPECT_EQ(base->get_name(), "Base Filter");
    EXPECT_EQ(steps(*base), (names{"input transform", "vignette", "overscan", "film print", "colour head",
                                   "film damage", "saturation", "output transform"}));
    // Overscan and film damage are on by default: the chain's vignette is off (its switch
    // defaults to off anyway); film breath needs the working form and switches on the print,
    // colour head and saturation.
    EXPECT_EQ(enabled_steps(*base), (names{"input transform", "overscan", "film print", "colour head", "film damage",
                                           "saturation", "output transform"}));
}

TEST_F(BaseTest, KernelsExistOnlyForTheToolsPresentInChainOrder) {
    // Each row names a case, sets include flags on a State and lists the steps the Base must make,
    // in chain order; the closing lambda turns a State into that list. Rows show that CA reduction
    // exists only under the input and the print profile only with the print.
    test::expect_compositions(
        {
        {"none", [](State&) {}, {}},
        {"the camera record alone: the two transforms", [](State& s) { s.input.camera.include = true; },
         {"input transform", "output transform"}},
        {"input without camera", [](State& s) { s.input.include = true; },
         {"input transform", "white balance", "output transform"}},
        {"input with camera: source boost right before the camera profile",
         [](State& s) { s.input.include = s.input.camera.include = true; },
         {"input transform", "source boost", "camera profile", "white balance", "output transform"}},
        {"input with CA reduction", [](State& s) { s.input.include = s.input.ca_reduction.include = true; },
         {"input transform", "CA reduction", "white balance", "output transform"}},
        {"CA reduction without input", [](State& s) { s.input.ca_reduction.include = true; }, {}},
        {"film compression", [](State& s) { s.film_compression.include = true; }, {"film compression"}},
        {"halation and bloom: one mixer", [](State& s) { s.halation_options.include = s.bloom_options.include = true; },
         {"mixer"}},
        {"halation alone", [](State& s) { s.halation_options.include = true; }, {"halation"}},
        {"bloom alone", [](State& s) { s.bloom_options.include = true; }, {"bloom"}},
        {"vignette", [](State& s) { s.vignette_options.include = true; }, {"vignette"}},
        {"overscan", [](State& s) { s.overscan.include = true; }, {"overscan"}},
        {"film damage", [](State& s) { s.film_damage.include = true; }, {"film damage"}},
        {"grain: both grain kernels", [](State& s) { s.grain_options.include = true; }, {"film grain", "scan grain"}},
        {"print: print and saturation", [](State& s) { s.print_options.include = true; }, {"film print", "saturation"}},
        {"print media without the print", [](State& s) { s.print_options.print_media.include = true; }, {}},
        {"print with its media", [](State& s) { s.print_options.include = s.print_options.print_media.include = true; },
         {"film print", "print profile", "Cineon print log", "saturation"}},
        {"film: normalize before the profile", [](State& s) { s.film.include = true; },
         {"film normalize", "film profile"}},
        {"expand", [](State& s) { s.expand.include = true; }, {"expand"}},
        {"colour head", [](State& s) { s.print_options.color_head.include = true; }, {"colour head"}},
        {"film breath alone: colour head and saturation", [](State& s) { s.film_breath.include = true; },
         {"colour head", "saturation"}},
        {"everything",
         [](State& s) {
             // Every include at once gives the full chain; halation and bloom together still yield
             // only the mixer.
             s.input.include = s.input.camera.include = s.input.ca_reduction.include = s.film_compression.include = true;
             s.halation_options.include = s.bloom_options.include = s.vignette_options.include = true;
             s.print_options.include = s.print_options.print_media.include = s.film.include = true;
             s.expand.include = s.print_options.color_head.include = s.film_breath.include = true;
             s.grain_options.include = s.overscan.include = s.film_damage.include = true;
         },
         {"input transform", "source boost", "camera profile", "CA reduction", "white balance", "film compression",
          "mixer", "vignette", "overscan", "film grain", "scan grain", "film print", "film normalize", "film profile",
          "print profile", "Cineon print log", "expand", "colour head", "film damage", "saturation",
          "output transform"}},
        },
        [&](const State& state) { return steps(*make(state)); });
}

/// Every tool's switch, one at a time, over a Base that has every wired kernel.
TEST_F(BaseTest, UpdateSwitchesTheStepsFromTheEnabledFlags) {
    // Includes on top of build_state so the Base has every wired kernel; each row starts from
    // `off` and sets one thing.
    State everything = processor::build_state();
    everything.input.include = everything.film_compression.include = everything.expand.include = true;
    everything.halation_options.include = everything.grain_options.include = true;
    everything.film.include = everything.print_options.print_media.include = true;
    const State off = test::all_effects_off(everything);
    struct row {
        const char* name;
        std::function<void(State&)> set;
        names on;
    };
    // Tools of the working form switch the two transforms on with them, while the input, overscan
    // and film damage switch them on neither alone nor together.
    const row rows[] = {
        {"all off", [](State&) {}, {}},
        {"input: source boost, white balance and the transforms (the input enables nothing of the working form)",
         [](State& s) { s.input.enabled = true; }, {"source boost", "white balance"}},
        {"another input space: the two transforms", [](State& s) { s.input.space.id = "rec_2020_g22"; },
         {"input transform", "output transform"}},
        {"another input space, transforms inactive",
         [](State& s) {
             // Another input space switches the transforms on by itself, unless both space_active
             // flags are cleared.
             s.input.space.id = "rec_2020_g22";
             s.input.space_active = s.output.space_active = false;
         },
         {}},
        {"the camera source", [](State& s) { s.input.space.type = KRVL_Camera; s.input.camera.enabled = true; },
         {"camera profile"}},
        {"CA reduction", [](State& s) { s.input.ca_reduction.enabled = true; },
         {"input transform", "CA reduction", "output transform"}},
        {"film compression", [](State& s) { s.film_compression.enabled = true; }, {"film compression"}},
        {"halation", [](State& s) { s.halation_options.enabled = true; },
         {"input transform", "halation", "output transform"}},
        {"vignette", [](State& s) { s.vignette_options.enabled = true; },
         {"input transform", "vignette", "output transform"}},
        {"vignette under overscan: the overscan kernel runs the vignette",
         [](State& s) {
             // Under overscan the vignette step stays off and the overscan step runs instead.
             s.vignette_options.enabled = true;
             s.overscan.enabled = true;
         },
         {"input transform", "overscan", "output transform"}},
        {"overscan (no working form needed)", [](State& s) { s.overscan.enabled = true; }, {"overscan"}},
        {"film damage (no working form needed)", [](State& s) { s.film_damage.enabled = true; }, {"film damage"}},
        {"film grain", [](State& s) { s.grain_options.enabled = true; },
         {"input transform", "film grain", "output transform"}},
        {"scan grain",
         [](State& s) {
             // Type 1 selects scan grain and type 0 film grain; type 2 selects neither, yet the
             // transforms still run.
             s.grain_options.enabled = true;
             s.grain_options.type = 1;
         },
         {"input transform", "scan grain", "output transform"}},
        {"grain of an unknown type: neither grain kernel",
         [](State& s) {
             s.grain_options.enabled = true;
             s.grain_options.type = 2;
         },
         {"input transform", "output transform"}},
        {"film grain type, grain off", [](State& s) { s.grain_options.type = 0; }, {}},
        {"print: print, normalize (the film profile asks for it) and saturation",
         [](State& s) { s.print_options.enabled = true; },
         {"input transform", "film print", "film normalize", "saturation", "output transform"}},
        {"print with an existing print medium and the Cineon space",
         [](State& s) {
             // The print profile needs an existing medium and the Cineon print log the Cineon
             // print space.
             s.print_options.enabled = true;
             s.print_options.print_media.profile.is_exist = true;
             s.print_options.cineon_print_space = true;
         },
         {"input transform", "film print", "film normalize", "print profile", "Cineon print log", "saturation",
          "output transform"}},
        {"film", [](State& s) { s.film.enabled = true; },
         {"input transform", "film normalize", "film profile", "output transform"}},
        {"film without normalizing", [](State& s) { s.film.enabled = true; s.film.profile.normalize = false; },
         {"input transform", "film profile", "output transform"}},
        {"print on a linear print medium: normalize follows the film alone",
         [](State& s) {
             // A print medium with id linear leaves film normalize off although the print is on.
             s.print_options.enabled = true;
             s.print_options.print_media.profile.id = "linear";
         },
         {"input transform", "film print", "saturation", "output transform"}},
        {"expand", [](State& s) { s.expand.enabled = true; }, {"input transform", "expand", "output transform"}},
        {"colour head", [](State& s) { s.print_options.color_head.enabled = true; },
         {"input transform", "colour head", "output transform"}},
        {"film breath: print, colour head and saturation (normalize follows the print's own switch)",
         [](State& s) { s.film_breath.enabled = true; },
         {"input transform", "film print", "colour head", "saturation", "output transform"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh Base per row so that no flags carry over from the row before.
        const auto base = make(everything);
        State state = off;
        r.set(state);
        base->update(state);
        EXPECT_EQ(enabled_steps(*base), r.on);
    }
}

TEST_F(BaseTest, StepsAddedOffAndTheMixerThatKeepsItsFlag) {
    State state = processor::build_state();
    state.print_options.print_media.include = true;
    state.halation_options.include = state.bloom_options.include = true;
    state.grain_options.include = true;
    // Checks before any update: the flags come from construction with this State.
    const auto base = make(state);
    // Before any update: the colour head and the Cineon print log are off, the grain kernel of
    // the grain's type on and the other off, the rest on.
    EXPECT_FALSE(enabled(*base, base->color_head_kernel()));
    EXPECT_FALSE(enabled(*base, base->cineon_print_log_transform()));
    EXPECT_TRUE(enabled(*base, base->film_grain_kernel()));
    EXPECT_FALSE(enabled(*base, base->scan_grain_kernel()));
    EXPECT_TRUE(enabled(*base, base->film_saturation_kernel()));
    EXPECT_TRUE(enabled(*base, base->halation_bloom_mixer()));
    State scan = state;
    scan.grain_options.type = 1;
    // With grain type 1 at construction, the flags of the two grain kernels are swapped.
    const auto scan_base = make(scan);
    EXPECT_FALSE(enabled(*scan_base, scan_base->film_grain_kernel()));
    EXPECT_TRUE(enabled(*scan_base, scan_base->scan_grain_kernel()));
    // Halation and bloom both off: the mixer keeps the flag it has.
    state = test::all_effects_off(state);
    // With every effect off, update leaves the mixer's flag as it was, on here.
    base->update(state);
    EXPECT_TRUE(enabled(*base, base->halation_bloom_mixer()));
    // set_enabled takes a Kernel pointer, hence the conversion from the mixer's own type.
    base->set_enabled(std::shared_ptr<Kernel>(base->halation_bloom_mixer()), false);
    base->update(state);
    // Switched off by hand, the mixer stays off across an update with both effects off, until
    // bloom is enabled again.
    EXPECT_FALSE(enabled(*base, base->halation_bloom_mixer()));
    state.bloom_options.enabled = true;
    base->update(state);
    EXPECT_TRUE(enabled(*base, base->halation_bloom_mixer()));
}

TEST_F(BaseTest, UpdateHandsTheStateToTheKernels) {
    State state = processor::build_state();
    state.vignette_options.include = state.grain_options.include = true;
    const auto base = make(state);
    // Built with one State and updated with another: the kernels must carry the second.
    state.print_options.exposure = 0.25f;
    state.vignette_options.exposure.value = -1.0f;
    state.film_breath.enabled = false;
    state.grain_options.type = 1;
    state.grain_options.amount.value = 77.0f;
    base->update(state);
    EXPECT_EQ(base->vignette_kernel()->get_state().vignette_options, state.vignette_options);
    EXPECT_EQ(base->film_grain_kernel()->get_state().grain_options, state.grain_options);
    // Both grain kernels get the grain options, whichever type is chosen.
    EXPECT_EQ(base->scan_grain_kernel()->get_state().grain_options, state.grain_options);
    EXPECT_EQ(base->film_print_kernel()->get_state().print_options.exposure, 0.25f);
    EXPECT_FALSE(base->film_print_kernel()->get_state().film_breath.enabled);
}

TEST_F(BaseTest, TheAuxTextureReachesTheMaskedKernelsOnlyWhileOverscanIsOff) {
    const auto aux = TextureHolder::Make(queue(), desc_2d(4, 4));
    // Once with halation and bloom apart, so the halation kernel exists, and once with both, so
    // the mixer exists.
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "mixer" : "halation and bloom apart");
        State state = processor::build_state();
        state.vignette_options.include = state.halation_options.include = state.grain_options.include = true;
        state.bloom_options.include = both;
        state.halation_options.enabled = true;
        const auto base = make(state);
        base->set_aux_texture(aux);
        EXPECT_EQ(base->get_aux_texture(), aux);
        // The kernels that take the aux texture; the halation-bloom step is whichever of the mixer
        // or halation exists.
        const std::vector<std::shared_ptr<Kernel>> masked = {
            base->vignette_kernel(), base->film_grain_kernel(), base->film_damage_kernel(),
            both ? std::shared_ptr<Kernel>(base->halation_bloom_mixer())
                 : std::shared_ptr<Kernel>(base->halation_kernel())};
        state.overscan.enabled = true;
        base->update(state);
        // Under overscan from the first update, none of them has received the texture.
        for (const auto& kernel : masked) EXPECT_EQ(kernel->get_aux_texture(), nullptr) << kernel->get_name();
        state.overscan.enabled = false;
        base->update(state);
        // With overscan off, update hands the aux texture to each of them.
        for (const auto& kernel : masked) EXPECT_EQ(kernel->get_aux_texture(), aux) << kernel->get_name();
        // The scan grain takes none.
        EXPECT_EQ(base->scan_grain_kernel()->get_aux_texture(), nullptr);
        // Back under overscan each keeps what it had.
        state.overscan.enabled = true;
        // Turning overscan on again does not take the texture back.
        base->update(state);
        for (const auto& kernel : masked) EXPECT_EQ(kernel->get_aux_texture(), aux) << kernel->get_name();
    }
}

/// The masks the listened kernels hold, by name; the step-7 kernel is whichever exists.
std::vector<std::pair<std::string, std::shared_ptr<TextureHolder>>> held_masks(const Base& base) {
    // The three ifs leave glow as the mask of the one halation-bloom kernel that exists, or null
    // if none does.
    std::shared_ptr<TextureHolder> glow;
    if (base.halation_bloom_mixer()) glow = base.halation_bloom_mixer()->overscan_mask();
    if (base.halation_kernel()) glow = base.halation_kernel()->overscan_mask();
    if (base.bloom_kernel()) glow = base.bloom_kernel()->overscan_mask();
    // The order matches the listeners', so held[k] belongs to the kernel that listener k feeds.
    return {{"film damage", base.film_damage_kernel()->damage_mask},
            {"halation and bloom", glow},
            {"film grain", base.film_grain_kernel()->overscan_mask},
            {"colour head", base.color_head_kernel()->overscan_mask}};
}

/// Each listener hands the overscan kernel's current mask to one kernel: film damage, the
/// halation-bloom step, film grain and colour head, in that order. The scan grain and the
/// vignette get none.
TEST_F(BaseTest, TheOverscanListenersHandTheGateMaskOnInTheirOrder) {
    struct row {
        const char* name;
        bool halation, bloom;
    };
    for (const row& r : {row{"mixer", true, true}, row{"halation", true, false}, row{"bloom", false, true}}) {
        SCOPED_TRACE(r.name);
        State state = processor::build_state();
        state.halation_options.include = r.halation;
        state.bloom_options.include = r.bloom;
        state.grain_options.include = true;
        const auto base = make(state);
        auto& listeners = base->overscan_kernel()->get_overscan_listeners();
        // Four listeners whether the halation-bloom step is the mixer, halation alone or bloom
        // alone.
        ASSERT_EQ(listeners.size(), 4u);
        const auto mask = TextureHolder::Make(queue(), desc_2d(4, 4));
        base->overscan_kernel()->set_overscan_mask(mask);
        // After listener `called`, kernels 0 to `called` hold the mask and the rest do not yet;
        // for example after listener 1, film damage and the halation-bloom step hold it, film
        // grain and colour head not.
        for (std::size_t called = 0; called < listeners.size(); ++called) {
            listeners[called]();
            const auto held = held_masks(*base);
            for (std::size_t k = 0; k < held.size(); ++k)
                EXPECT_EQ(held[k].second == mask, k <= called) << held[k].first << " after listener " << called;
        }
        // A later mask replaces the earlier one.
        base->overscan_kernel()->set_overscan_mask(nullptr);
        // Running every listener again hands null to every kernel.
        for (const auto& listener : listeners) listener();
        for (const auto& [name, held] : held_masks(*base)) EXPECT_EQ(held, nullptr) << name;
    }
}

/// The listeners hold their kernels weakly: an overscan kernel that outlives its Base calls them
/// harmlessly and keeps none of the other kernels alive.
TEST_F(BaseTest, AnOverscanKernelOutlivingItsBaseKeepsNoOtherKernel) {
    State state = processor::build_state();
    state.grain_options.include = true;
    auto base = make(state);
    // `overscan` keeps only the overscan kernel alive once the Base is released.
    const auto overscan = base->overscan_kernel();
    const std::weak_ptr<FilmGrainKernel> grain = base->film_grain_kernel();
    base.reset();
    // The grain kernel went with the Base, so no listener held a strong reference to it.
    EXPECT_TRUE(grain.expired());
    overscan->set_overscan_mask(TextureHolder::Make(queue(), desc_2d(4, 4)));
    // Each listener must find its kernel gone and reach nothing.
    for (const auto& listener : overscan->get_overscan_listeners()) listener();
}

/// The film-damage listener is registered first also without a film-damage kernel, and then does
/// nothing.
TEST_F(BaseTest, WithoutFilmDamageItsListenerStillComesFirstAndDoesNothing) {
    State state = processor::build_state();
    state.film_damage.include = false;
    state.grain_options.include = true;
    const auto base = make(state);
    ASSERT_FALSE(base->film_damage_kernel());
    auto& listeners = base->overscan_kernel()->get_overscan_listeners();
    // Three listeners: the film damage slot, film grain and colour head; with no halation or bloom
    // included, none is registered for them.
    ASSERT_EQ(listeners.size(), 3u);
    const auto mask = TextureHolder::Make(queue(), desc_2d(4, 4));
    base->overscan_kernel()->set_overscan_mask(mask);
    // The first listener has no kernel to feed and leaves grain and colour head untouched.
    listeners[0]();
    EXPECT_EQ(base->film_grain_kernel()->overscan_mask, nullptr);
    EXPECT_EQ(base->color_head_kernel()->overscan_mask, nullptr);
    listeners[1]();
    EXPECT_EQ(base->film_grain_kernel()->overscan_mask, mask);
    listeners[2]();
    EXPECT_EQ(base->color_head_kernel()->overscan_mask, mask);
}

TEST_F(BaseTest, ConversionIsNeededForWorkingFormToolsOrAnotherInputSpace) {
    const State off = test::all_effects_off(State{});
    // With every effect off the default input space needs no conversion.
    EXPECT_FALSE(Base::conversion_needed(off));

    State other_space = off;
    other_space.input.space.id = "rec_2020_g22";
    EXPECT_TRUE(Base::conversion_needed(other_space));
    // Only the id counts.
    State renamed = off;
    renamed.input.space.name = "Another name";
    renamed.input.space.expandable = 1;
    // Name and expandable changed, the id not, so still no conversion.
    EXPECT_FALSE(Base::conversion_needed(renamed));

    // Each flag alone switches on a tool of the working form, which needs the transforms.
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
    // Damage, overscan, gate weave and input all on still need no conversion.
    damage.film_damage.enabled = true;
    damage.overscan.enabled = true;
    damage.gate_weave.enabled = true;
    damage.input.enabled = true;
    EXPECT_FALSE(Base::conversion_needed(damage));
}

TEST_F(BaseTest, TheCameraIsOnForTheCameraSourceWithItsProfileEnabled) {
    State state;
    // A default State is not on the camera source.
    EXPECT_FALSE(Base::camera_on(state));
    state.input.space.type = KRVL_Camera;
    // The camera source type alone turns it on, so camera.enabled must default to true.
    EXPECT_TRUE(Base::camera_on(state));
    state.input.camera.enabled = false;
    EXPECT_FALSE(Base::camera_on(state));
}

TEST_F(BaseTest, AChainWithoutStepsCopiesItsSource) {
    // A State with no tools gives a chain of size 0.
    const auto base = make(test::no_tools_state());
    EXPECT_EQ(base->size(), 0u);
    const auto pixels = test::hdr_frame(width, height);
    const auto source = upload(queue(), width, height, pixels);
    const auto destination = test::filled_texture(queue(), width, height, -7.0f);
    // The destination, first filled with -7, must end with exactly the source pixels.
    base->process_textures(source, destination, true);
    EXPECT_EQ(download(destination), pixels);
}

TEST_F(BaseTest, TransformsThatChangeNothingRunNoKernel) {
    // The colour head needs the working form, so the chain enables both transforms; those of the
    // default space give every pixel back, so in place the colour head reads the source itself
    // and the chain runs it alone: no copy into the destination first.
    State state = test::all_effects_off(processor::build_state());
    state.print_options.color_head.enabled = true;
    state.print_options.color_head.yellow.value = 20.0f;
    // A profiling queue lets KernelProfiler list each kernel run on it, so the textures and the
    // Base all use it.
    const auto profiling = KernelProfiler::make_profiling_queue(queue());
    const auto source = upload(profiling.get(), width, height, test::hdr_frame(width, height));
    const auto destination = test::filled_texture(profiling.get(), width, height, -7.0f);
    const auto base = std::make_shared<Base>(profiling.get(), state, nullptr, nullptr, false, "");
    base->update(state);
    ASSERT_TRUE(enabled(*base, base->input_transform()));
    ASSERT_TRUE(enabled(*base, base->output_transform()));

    KernelProfiler profiler(profiling.get());
    base->process_textures(source, destination, true);
    const auto runs = profiler.collect();
    // Exactly one run: neither transform nor any copy dispatched a kernel.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].kernel, "kernel_color_head");
    EXPECT_EQ(runs[0].dispatches, 1u);

    const auto by_hand = test::filled_texture(profiling.get(), width, height, -7.0f);
    // The colour head alone from the source into another -7 texture, to compare with the chain's
    // result.
    ColorHeadKernel(profiling.get(), state, source, by_hand, false, "").process();
    EXPECT_EQ(download(destination), download(by_hand));
}

/// The chain runs its steps in order, and in place gives what separate textures give: the steps
/// that read only their own pixel do so on the one texture, those that read other pixels (CA
/// reduction, the halation-bloom mixer, the overscan, the grains' softening, the damage patches)
/// from a copy. Under overscan film damage, film grain and colour head take the gate mask of the
/// same run.
TEST_F(BaseTest, InPlaceTheChainGivesWhatItsStepsGiveOneAfterTheOther) {
    // Three cases: film grain with vignette, scan grain with vignette, and film grain under
    // overscan on a 320 by 180 frame.
    struct row {
        const char* name;
        int grain_type;
        bool overscan;
        std::size_t width, height;
    };
    // The gate needs a frame large enough to cut its pictures.
    for (const row& r : {row{"film grain, vignette", 0, false, width, height},
                         row{"scan grain, vignette", 1, false, width, height},
                         row{"film grain under overscan", 0, true, 320, 180}}) {
        SCOPED_TRACE(r.name);
        State state = visible_look(processor::build_state());
        state.grain_options.include = state.grain_options.enabled = true;
        state.grain_options.type = r.grain_type;
        state.overscan.enabled = r.overscan;
        // A canvas twice the frame keeps the grain field small.
        state.grain_options.canvas_size = {2.0f * r.width, 2.0f * r.height};
        const auto pixels = test::hdr_frame(r.width, r.height);

        struct step {
            std::shared_ptr<Kernel> kernel;
            bool changes;
        };
        // Builds the inverse transform before the steps and the forward one after them, both in
        // the input space.
        const auto transform = [&](int direction) {
            return std::make_shared<StreamTransform>(queue(), nullptr, nullptr, state.input.space, direction, 1.0f,
                                                     false, "");
        };
        const auto film_grain = std::make_shared<FilmGrainKernel>(queue(), state, nullptr, nullptr, false, "");
        const auto color_head = std::make_shared<ColorHeadKernel>(queue(), state, nullptr, nullptr, false, "");
        const auto overscan = std::make_shared<OverscanKernel>(queue(), state, nullptr, nullptr, false, "");
        const auto damage = std::make_shared<FilmDamageKernel>(queue(), state, nullptr, nullptr, false, "");
        // The grain step of the row's type; the film grain object exists either way, since the
        // overscan hand-off also feeds it.
        const auto grain = r.grain_type == 0
                               ? std::shared_ptr<Kernel>(film_grain)
                               : std::make_shared<ScanGrainKernel>(queue(), state, nullptr, nullptr, false, "");
        // Under overscan the overscan kernel takes the vignette's place, as in the chain.
        const auto vignette_or_overscan =
            r.overscan ? std::shared_ptr<Kernel>(overscan)
                       : std::make_shared<VignetteKernel>(queue(), state, nullptr, nullptr, false, "");
        // The enabled steps by hand in chain order, each into a texture of its own. The camera
        // profile is off (the input space is no camera), the transforms of the default space copy.
        const std::vector<step> by_hand = {
            {transform(StreamTransform::inverse), false},
            {std::make_shared<SourceBoost>(queue(), state, nullptr, nullptr, false, ""), true},
            // Fringes need coloured edges, which the test frame may not have.
            {std::make_shared<CAReductionKernel>(queue(), state, nullptr, nullptr, false, ""), false},
            {std::make_shared<WBKernel>(queue(), state, nullptr, nullptr, false, ""), true},
            {std::make_shared<FilmCompression>(queue(), state, nullptr, nullptr, false, ""), true},
            {std::make_shared<HalationBloomMixer>(queue(), state, nullptr, nullptr, false, ""), true},
            {vignette_or_overscan, true},
            {grain, true},
            {std::make_shared<FilmPrintKernel>(queue(), state, nullptr, nullptr, false, ""), true},
            {std::make_shared<FilmExpandKernel>(queue(), state, nullptr, nullptr, false, ""), true},
            {color_head, true},
            {damage, true},
            {std::make_shared<FilmSaturationKernel>(queue(), state, nullptr, nullptr, false, ""), true},
            {transform(StreamTransform::forward), false}};
        // The same random seed before the by-hand run and before each chain run, so the grain and
        // damage steps draw the same numbers.
        test::seed_chain_randomness();
        auto current = upload(queue(), r.width, r.height, pixels);
        auto previous = download(current);
        // Each step reads the previous result and writes a new texture, so nothing runs in place
        // here.
        for (const auto& s : by_hand) {
            const auto next = TextureHolder::Make(queue(), desc_2d(r.width, r.height));
            s.kernel->process_textures(current, next);
            // Right after the gate runs, its mask goes to film grain, colour head and film damage,
            // as the chain's listeners do, so the later steps use the mask of this same run.
            if (s.kernel == overscan) {
                ASSERT_TRUE(overscan->get_overscan_mask()) << "the gate made no mask";
                film_grain->assign_overscan_mask(overscan->get_overscan_mask());
                color_head->overscan_mask = overscan->get_overscan_mask();
                damage->damage_mask = overscan->get_overscan_mask();
            }
            const auto now = download(next);
            // A step marked as changing must alter the pixels; `previous` ends as the by-hand
            // result of the whole chain.
            if (s.changes) {
                ASSERT_NE(now, previous) << s.kernel->get_name() << " changed nothing";
            }
            previous = now;
            current = next;
        }
        // Each Base the lambda makes must give `previous` within 1e-6.
        test::expect_every_way_gives(
            queue(),
            [&] {
                const auto base = make(state);
                base->update(state);
                // The Base must enable as many steps as the by-hand list holds, fourteen.
                EXPECT_EQ(enabled_steps(*base).size(), by_hand.size());
                test::seed_chain_randomness();
                return base;
            },
            r.width, r.height, pixels, previous, 1e-6f);
    }
}

} // namespace
} // namespace korvell
