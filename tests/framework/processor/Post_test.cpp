/*
 * Tests how a Post chain is assembled from a State and how it behaves. It covers which kernels the
 * Post creates and in what order, which of them an update enables, what settings it passes down,
 * and that running in place matches running each step into a texture of its own. Kernels exist
 * according to each tool's include flags at construction, while update only switches them on or
 * off and never changes the chain's size. The fixture builds every Post the same way, optionally
 * with a blend texture, and names its kernels so that expected chains read as lists of strings.
 */
#include "framework/processor/Post.h"

#include "framework/gate/GateWeaveKernel.h"
#include "framework/look/ClippingColorsKernel.h"
#include "framework/look/FalseColorsKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/look/StreamTransform.h"
#include "framework/processor/CineonPrintLog.h"
#include "framework/processor/FeatureState.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/processor/ChainRuns.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/processor/ChainSteps.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvell {
namespace {

using processor::Post;
using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t width = 64, height = 4;

using names = test::step_names;

class PostTest : public GpuTest {
protected:
    // Every Post here is built with the fixture's queue and an optional blend texture; the
    // remaining arguments stay fixed, so tests differ only in the state they pass.
    std::shared_ptr<Post> make(const State& state, const std::shared_ptr<TextureHolder>& blend = nullptr) {
        return std::make_shared<Post>(queue(), state, nullptr, blend, nullptr, false, "");
    }
    /// The kernels of a Post by name; empty pointers for those it did not make.
    static test::named_kernels members(const Post& post) {
        // These name strings are what every expected list in this file compares against; a kernel
        // the Post did not make maps to an empty pointer.
        return {
            {"output blend", post.output_blend_kernel()},     {"gate weave", post.gate_weave_kernel()},
            {"inverse transform", post.inverse_transform()},  {"false colours", post.false_colors_kernel()},
            {"clipping colours", post.clipping_colors_kernel()}, {"forward transform", post.forward_transform()}};
    }
    // steps lists the whole chain in order, while enabled_steps keeps only the steps an update
    // left switched on.
    static test::step_names steps(const Post& post) { return test::chain_steps(post, members(post)); }
    static test::step_names enabled_steps(const Post& post) { return test::enabled_chain_steps(post, members(post)); }
};

/// The registered effect's flags: gate weave present, output, false colours and input absent,
/// the camera and clipping records present through their defaults.
TEST_F(PostTest, ThisBuildsStateGivesTheGateWeaveAndTheClippingMonitorBetweenTheTransforms) {
    State state = processor::build_state();
    const auto post = make(state);
    EXPECT_EQ(post->get_name(), "Post Filter");
    EXPECT_EQ(steps(*post), (names{"gate weave", "inverse transform", "clipping colours", "forward transform"}));
    // After the first update only the weave is on, so the built state starts with the clipping
    // monitor and both transforms disabled.
    post->update(state);
    EXPECT_EQ(enabled_steps(*post), (names{"gate weave"}));
    for (const bool weave : {false, true}) {
        SCOPED_TRACE(weave);
        state.gate_weave.enabled = weave;
        // Flipping the weave and clipping switches in opposite directions shows each one alone:
        // the weave enables just itself, while clipping brings both transforms on with it.
        state.output.clipping_colors.enabled = !weave;
        post->update(state);
        // Present but disabled: a step stays in the chain and is skipped.
        EXPECT_EQ(post->size(), 4u);
        const names on =
            weave ? names{"gate weave"} : names{"inverse transform", "clipping colours", "forward transform"};
        EXPECT_EQ(enabled_steps(*post), on);
    }
}

TEST_F(PostTest, KernelsExistOnlyForTheToolsPresentInChainOrder) {
    // Each row changes some include flags and lists the kernels the Post must create, in chain
    // order. The camera alone is enough to put transforms around a monitor, while the input with
    // no monitor gets no transforms at all.
    test::expect_compositions(
        {
        {"none", [](State&) {}, {}},
        {"output: the blend", [](State& s) { s.output.include = true; }, {"output blend"}},
        {"gate weave", [](State& s) { s.gate_weave.include = true; }, {"gate weave"}},
        {"false colours without input or camera: no transforms",
         [](State& s) { s.output.false_colors.include = true; }, {"false colours"}},
        {"clipping colours with the input", [](State& s) { s.output.clipping_colors.include = s.input.include = true; },
         {"inverse transform", "clipping colours", "forward transform"}},
        {"the input alone: no monitor, no transforms",
         [](State& s) { s.input.include = s.input.camera.include = true; }, {}},
        {"everything",
         [](State& s) {
             s.output.include = s.gate_weave.include = s.input.camera.include = true;
             s.output.false_colors.include = s.output.clipping_colors.include = true;
         },
         {"output blend", "gate weave", "inverse transform", "false colours", "clipping colours",
          "forward transform"}},
        },
        [&](const State& state) { return steps(*make(state)); });
}

/// With both monitors the transforms follow the clipping switch, whose update comes last.
TEST_F(PostTest, TheMonitorsSwitchTheTransformsAroundThem) {
    // Including the input and both monitors puts the transforms and both monitors in the chain;
    // each row then varies only the enabled flags.
    State everything = test::no_tools_state();
    everything.input.include = true;
    everything.output.false_colors.include = everything.output.clipping_colors.include = true;
    struct row {
        const char* name;
        bool false_colors, clipping_colors;
        names on;
    };
    const row rows[] = {
        {"both off", false, false, {}},
        {"false colours on, clipping off: the transforms are skipped", true, false, {"false colours"}},
        {"clipping on", false, true, {"inverse transform", "clipping colours", "forward transform"}},
        {"both on", true, true, {"inverse transform", "false colours", "clipping colours", "forward transform"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh Post for each row keeps one row's update from carrying over into the next.
        const auto post = make(everything);
        State state = everything;
        state.output.false_colors.enabled = r.false_colors;
        state.output.clipping_colors.enabled = r.clipping_colors;
        post->update(state);
        EXPECT_EQ(enabled_steps(*post), r.on);
    }
    // One monitor alone switches the transforms itself.
    State false_only = everything;
    // Without the clipping kernel in the chain, the false colours update is what enables the
    // transforms.
    false_only.output.clipping_colors.include = false;
    false_only.output.false_colors.enabled = true;
    const auto post = make(false_only);
    post->update(false_only);
    EXPECT_EQ(enabled_steps(*post), (names{"inverse transform", "false colours", "forward transform"}));
}

TEST_F(PostTest, UpdateHandsTheMonitorsTheirSettings) {
    State state = test::no_tools_state();
    state.output.false_colors.include = state.output.clipping_colors.include = true;
    const auto post = make(state);
    // Made with the legend drawn and the thresholds 0 and 1.
    EXPECT_TRUE(post->false_colors_kernel()->get_options().scale_enabled);
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().low, 0.0f);
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().high, 1.0f);
    post->update(state);
    // The first update replaces those defaults with the state's values, 5/255 ≈ 0.0196 and 250/255
    // ≈ 0.980.
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().low, 5.0f / 255.0f);
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().high, 250.0f / 255.0f);
    // Later updates keep forwarding changed settings to the existing kernels.
    state.output.false_colors.scale_enabled = false;
    state.output.clipping_colors.low = 0.1f;
    state.output.clipping_colors.high = 0.8f;
    post->update(state);
    EXPECT_FALSE(post->false_colors_kernel()->get_options().scale_enabled);
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().low, 0.1f);
    EXPECT_EQ(post->clipping_colors_kernel()->get_thresholds().high, 0.8f);
}

TEST_F(PostTest, WithoutToolsTheChainIsEmptyAndCopiesItsSource) {
    const auto post = make(test::no_tools_state());
    // With no tool included there are no kernels, and an empty accessor pointer tests false.
    EXPECT_FALSE(post->gate_weave_kernel());
    EXPECT_EQ(post->size(), 0u);
    // Setting a blend source on a chain that has no output blend adds no step.
    post->set_blend_source(TextureHolder::Make(queue(), desc_2d(4, 4)));
    EXPECT_EQ(post->size(), 0u);

    const auto pixels = test::hdr_frame(width, height);
    const auto destination = test::filled_texture(queue(), width, height, -3.0f);
    // With no steps, the source pixels reach the destination unchanged and replace its -3 fill.
    post->process_textures(upload(queue(), width, height, pixels), destination, true);
    EXPECT_EQ(download(destination), pixels);
}

TEST_F(PostTest, TheOutputBlendComesFirstAndAlwaysRuns) {
    State state = processor::build_state();
    state.output.include = true;
    const auto blend = TextureHolder::Make(queue(), desc_2d(4, 4));
    const auto post = make(state, blend);
    ASSERT_TRUE(post->output_blend_kernel());
    // The blend sits at index 0, ahead of the weave at index 1.
    EXPECT_EQ(post->index_of(post->output_blend_kernel()), 0);
    EXPECT_EQ(post->index_of(post->gate_weave_kernel()), 1);
    EXPECT_EQ(post->output_blend_kernel()->get_blend_source(), blend);

    // all_effects_off disables the weave, yet the blend at index 0 stays enabled.
    state = test::all_effects_off(state);
    post->update(state);
    EXPECT_TRUE(post->is_enabled(0));
    EXPECT_FALSE(post->is_enabled(1));

    const auto other = TextureHolder::Make(queue(), desc_2d(4, 4));
    // A new blend source goes straight to the existing blend kernel rather than rebuilding the
    // chain.
    post->set_blend_source(other);
    EXPECT_EQ(post->output_blend_kernel()->get_blend_source(), other);
}

/// The weave and the false colours read other pixels: behind another step, in place, each works
/// from a copy of its source, so in place the chain gives what its steps give one after the
/// other into textures of their own. The transforms are of a space that changes the picture.
TEST_F(PostTest, InPlaceTheChainGivesWhatItsStepsGiveOneAfterTheOther) {
    State state = processor::build_state();
    // A Cineon print-log input space makes the transform pair alter the pixels, and opacity 40
    // mixes in part of the blend source.
    state.input.space = processor::cineon_print_log_descriptor();
    state.output.include = state.output.false_colors.include = true;
    state.output.opacity.value = 40.0f;
    state.gate_weave.enabled = true;
    state.gate_weave.translate_x = 0.05f;
    state.gate_weave.translate_y = -0.1f;
    state.gate_weave.angle = 0.02f;
    state.gate_weave.scale = 0.95f;
    const auto pixels = test::hdr_frame(width, height);
    auto unprocessed_pixels = pixels;
    // Setting the blend source to 1 - 0.5v makes it differ from the frame, so mixing it in has an
    // effect to compare.
    for (float& v : unprocessed_pixels) v = 1.0f - 0.5f * v;
    const auto unprocessed = upload(queue(), width, height, unprocessed_pixels);

    for (const bool monitors : {false, true}) {
        SCOPED_TRACE(monitors ? "every step" : "output blend and gate weave");
        state.output.false_colors.enabled = state.output.clipping_colors.enabled = monitors;
        state.output.false_colors.scale_enabled = false;
        // Thresholds that some of the palette's colours pass.
        state.output.clipping_colors.low = 0.3f;
        state.output.clipping_colors.high = 0.7f;
        // The reference chain follows the Post's order: blend and weave, then, with monitors,
        // inverse transform, false colours, clipping colours and forward transform.
        std::vector<std::shared_ptr<Kernel>> by_hand = {
            std::make_shared<OutputBlendKernel>(queue(), state, unprocessed, nullptr, nullptr, false, ""),
            std::make_shared<GateWeaveKernel>(queue(), state, nullptr, nullptr, false, "")};
        if (monitors) {
            const auto transform = [&](int direction) {
                return std::make_shared<StreamTransform>(queue(), nullptr, nullptr, state.input.space, direction, 1.0f,
                                                         false, "");
            };
            auto clipping = std::make_shared<ClippingColorsKernel>(queue(), nullptr, nullptr, false, "");
            // These thresholds are set by hand to match what update gives the Post's own clipping
            // kernel, and Options{false} below mirrors scale_enabled = false.
            clipping->set_thresholds(state.output.clipping_colors.low, state.output.clipping_colors.high);
            by_hand.insert(by_hand.end(),
                           {transform(StreamTransform::inverse),
                            std::make_shared<FalseColorsKernel>(queue(), FalseColorsKernel::Options{false}, nullptr,
                                                                nullptr, false, ""),
                            clipping, transform(StreamTransform::forward)});
        }
        auto current = upload(queue(), width, height, pixels);
        auto previous = pixels;
        // Each reference step writes to a new texture, so no step reads what it is writing. The
        // assertion requires every step to alter the picture, so no step can be skipped without
        // the result changing. After the loop, previous holds the expected final frame.
        for (const auto& kernel : by_hand) {
            const auto next = TextureHolder::Make(queue(), desc_2d(width, height));
            kernel->process_textures(current, next);
            const auto now = download(next);
            ASSERT_NE(now, previous) << kernel->get_name() << " changed nothing";
            previous = now;
            current = next;
        }
        // The Post must reproduce previous with zero tolerance however the helper runs it. Its
        // enabled step count must match the reference length: 2 without monitors and 6 with them.
        test::expect_every_way_gives(
            queue(),
            [&] {
                const auto post = make(state, unprocessed);
                post->update(state);
                EXPECT_EQ(enabled_steps(*post).size(), by_hand.size());
                return post;
            },
            width, height, pixels, previous, 0.0f);
    }
}

TEST_F(PostTest, TheGateWeaveAloneInPlaceGivesWhatSeparateTexturesGive) {
    State state = processor::build_state();
    // Nonzero translation and angle make the weave move pixels, so in place it must read from a
    // copy of its source.
    state.gate_weave.translate_x = -0.07f;
    state.gate_weave.angle = -0.03f;
    const auto pixels = test::hdr_frame(width, height);
    const auto expected = TextureHolder::Make(queue(), desc_2d(width, height));
    GateWeaveKernel(queue(), state, nullptr, nullptr, false, "")
        .process_textures(upload(queue(), width, height, pixels), expected);
    const auto post = make(state);
    post->update(state);
    const auto one = upload(queue(), width, height, pixels);
    // Source and destination are the same texture here, the case where a kernel that moves pixels
    // could otherwise read its own output.
    post->process_textures(one, one, true);
    EXPECT_EQ(download(one), download(expected));
}

} // namespace
} // namespace korvell
