#include "framework/processor/Post.h"

#include "framework/gate/GateWeaveKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/processor/FeatureState.h"
#include "gpu/TextureHolder.h"
#include "tests/framework/processor/ChainRuns.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvell {
namespace {

using processor::Post;
using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t width = 64, height = 4;

class PostTest : public GpuTest {
protected:
    std::shared_ptr<Post> make(const State& state, const std::shared_ptr<TextureHolder>& blend = nullptr) {
        return std::make_shared<Post>(queue(), state, nullptr, blend, nullptr, false, "");
    }
};

TEST_F(PostTest, ThisBuildsStateGivesTheGateWeaveFollowingItsSwitch) {
    State state = processor::build_state();
    const auto post = make(state);
    EXPECT_EQ(post->get_name(), "Post Filter");
    ASSERT_TRUE(post->gate_weave_kernel());
    EXPECT_EQ(post->index_of(post->gate_weave_kernel()), 0);
    for (const bool enabled : {true, false, true}) {
        SCOPED_TRACE(enabled);
        state.gate_weave.enabled = enabled;
        post->update(state);
        // Present but disabled: the step stays in the chain and is skipped.
        EXPECT_EQ(post->index_of(post->gate_weave_kernel()), 0);
        EXPECT_EQ(post->is_enabled(0), enabled);
    }
}

TEST_F(PostTest, WithoutToolsTheChainIsEmptyAndCopiesItsSource) {
    const auto post = make(test::no_tools_state());
    EXPECT_FALSE(post->gate_weave_kernel());
    EXPECT_EQ(post->size(), 0u);
    post->set_blend_source(TextureHolder::Make(queue(), desc_2d(4, 4)));
    EXPECT_EQ(post->size(), 0u);

    const auto pixels = test::hdr_frame(width, height);
    const auto destination = test::filled_texture(queue(), width, height, -3.0f);
    post->process_textures(upload(queue(), width, height, pixels), destination, true);
    EXPECT_EQ(download(destination), pixels);
}

TEST_F(PostTest, TheOutputBlendComesFirstAndAlwaysRuns) {
    State state = processor::build_state();
    state.output.include = true;
    const auto blend = TextureHolder::Make(queue(), desc_2d(4, 4));
    const auto post = make(state, blend);
    ASSERT_TRUE(post->output_blend_kernel());
    EXPECT_EQ(post->index_of(post->output_blend_kernel()), 0);
    EXPECT_EQ(post->index_of(post->gate_weave_kernel()), 1);
    EXPECT_EQ(post->output_blend_kernel()->get_blend_source(), blend);

    state = test::all_effects_off(state);
    post->update(state);
    EXPECT_TRUE(post->is_enabled(0));
    EXPECT_FALSE(post->is_enabled(1));

    const auto other = TextureHolder::Make(queue(), desc_2d(4, 4));
    post->set_blend_source(other);
    EXPECT_EQ(post->output_blend_kernel()->get_blend_source(), other);
}

/// The weave reads other pixels: behind the output blend, in place, it works from a copy of its
/// source, so in place the chain gives what separate textures give.
TEST_F(PostTest, InPlaceTheOutputBlendAndTheGateWeaveGiveWhatSeparateTexturesGive) {
    State state = processor::build_state();
    state.output.include = true;
    state.output.opacity.value = 40.0f;
    state.gate_weave.enabled = true;
    state.gate_weave.translate_x = 0.05f;
    state.gate_weave.translate_y = -0.1f;
    state.gate_weave.angle = 0.02f;
    state.gate_weave.scale = 0.95f;
    const auto pixels = test::hdr_frame(width, height);
    auto unprocessed_pixels = pixels;
    for (float& v : unprocessed_pixels) v = 1.0f - 0.5f * v;
    const auto unprocessed = upload(queue(), width, height, unprocessed_pixels);

    const auto blended = TextureHolder::Make(queue(), desc_2d(width, height));
    const auto expected = TextureHolder::Make(queue(), desc_2d(width, height));
    OutputBlendKernel(queue(), state, unprocessed, nullptr, nullptr, false, "")
        .process_textures(upload(queue(), width, height, pixels), blended);
    GateWeaveKernel(queue(), state, nullptr, nullptr, false, "").process_textures(blended, expected);
    const auto want = download(expected);
    ASSERT_NE(download(blended), pixels);
    ASSERT_NE(want, download(blended));

    test::expect_every_way_gives(
        queue(),
        [&] {
            const auto post = make(state, unprocessed);
            post->update(state);
            EXPECT_EQ(post->size(), 2u);
            return post;
        },
        width, height, pixels, want, 0.0f);
}

TEST_F(PostTest, TheGateWeaveAloneInPlaceGivesWhatSeparateTexturesGive) {
    State state = processor::build_state();
    state.gate_weave.translate_x = -0.07f;
    state.gate_weave.angle = -0.03f;
    const auto pixels = test::hdr_frame(width, height);
    const auto expected = TextureHolder::Make(queue(), desc_2d(width, height));
    GateWeaveKernel(queue(), state, nullptr, nullptr, false, "")
        .process_textures(upload(queue(), width, height, pixels), expected);
    const auto post = make(state);
    post->update(state);
    const auto one = upload(queue(), width, height, pixels);
    post->process_textures(one, one, true);
    EXPECT_EQ(download(one), download(expected));
}

} // namespace
} // namespace korvell
