#include "framework/processor/Film.h"

#include "framework/gate/OverscanKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/processor/Base.h"
#include "framework/processor/FeatureState.h"
#include "framework/processor/Post.h"
#include "framework/time/RandomTimeCurveSet.h"
#include "framework/time/TimeCurveEngine.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace korvell {
namespace {

using processor::Film;
using test::desc_2d;
using test::download;
using test::GpuTest;
using test::upload;

constexpr std::size_t width = 64, height = 4;

/// This build's State as the instance hands it to a frame: its defaults, then the random curves'
/// values of the second step (the instance's constructor takes the first), from a fixed seed.
State frame_state(State state = processor::build_state()) {
    seed_time_curve_engine(26);
    RandomTimeCurveSet curves;
    State first = state;
    curves.apply_to_state(first);
    curves.apply_to_state(state);
    return state;
}

class FilmTest : public GpuTest {
protected:
    std::shared_ptr<Film> make(const State& state) {
        return std::make_shared<Film>(queue(), state, nullptr, nullptr, nullptr, false, "");
    }
    /// Texture requests to the pool while `run` runs.
    template <typename Run>
    std::uint64_t texture_makes(Run run) {
        const auto before = texture_pool_instance().stats().requests;
        run();
        return texture_pool_instance().stats().requests - before;
    }
};

TEST_F(FilmTest, TheBaseAndThePostChainAreItsTwoInPlaceSteps) {
    const State state = processor::build_state();
    const auto film = make(state);
    EXPECT_EQ(film->get_name(), "Film Filter");
    ASSERT_TRUE(film->base());
    ASSERT_TRUE(film->post());
    EXPECT_EQ(film->size(), 2u);
    EXPECT_TRUE(film->is_enabled(0));
    EXPECT_TRUE(film->is_enabled(1));
    // Built and updated at once: the steps already follow the State.
    EXPECT_TRUE(film->base()->is_enabled(film->base()->index_of(film->base()->film_print_kernel())));
    EXPECT_TRUE(film->post()->is_enabled(0));
}

TEST_F(FilmTest, UpdateReachesBothChains) {
    State state = processor::build_state();
    const auto film = make(state);
    state = test::all_effects_off(state);
    film->update(state);
    EXPECT_FALSE(film->base()->is_enabled(film->base()->index_of(film->base()->film_print_kernel())));
    EXPECT_FALSE(film->post()->is_enabled(0));
}

TEST_F(FilmTest, SetSourceAlsoReplacesTheBlendSourceAndSetDestinationLeavesTheChainsAlone) {
    State state = processor::build_state();
    state.output.include = true;
    const auto first = TextureHolder::Make(queue(), desc_2d(4, 4));
    const auto film = std::make_shared<Film>(queue(), state, first, nullptr, nullptr, false, "");
    ASSERT_TRUE(film->post()->output_blend_kernel());
    EXPECT_EQ(film->post()->output_blend_kernel()->get_blend_source(), first);
    const auto source = TextureHolder::Make(queue(), desc_2d(4, 4));
    const auto destination = TextureHolder::Make(queue(), desc_2d(4, 4));
    film->set_source(source);
    film->set_destination(destination);
    EXPECT_EQ(film->get_source(), source);
    EXPECT_EQ(film->post()->output_blend_kernel()->get_blend_source(), source);
    EXPECT_EQ(film->get_destination(), destination);
    EXPECT_EQ(film->base()->get_destination(), nullptr);
    EXPECT_EQ(film->post()->get_destination(), nullptr);
}

TEST_F(FilmTest, EveryEffectOffIsABitIdenticalCopy) {
    for (const bool tools : {true, false}) {
        SCOPED_TRACE(tools ? "this build's tools, all off" : "no tools at all");
        const State state = tools ? test::all_effects_off(processor::build_state()) : test::no_tools_state();
        auto pixels = test::hdr_frame(width, height);
        pixels[5] = -2.5f;
        pixels[9] = 1e-40f; // a denormal survives too
        const auto film = make(state);
        film->set_source(upload(queue(), width, height, pixels));
        const auto destination = test::filled_texture(queue(), width, height, 9.0f);
        film->set_destination(destination);
        film->process_default();
        const auto got = download(destination);
        ASSERT_EQ(got.size(), pixels.size());
        EXPECT_EQ(std::memcmp(got.data(), pixels.data(), got.size() * sizeof(float)), 0);
    }
}

/// Equal descriptions: only the ping texture is made and the post chain writes the destination
/// (a final copy would need the pong texture). Otherwise ping and pong, and one copy.
TEST_F(FilmTest, TexturesForEqualAndForDifferentDescriptions) {
    const auto pixels = test::hdr_frame(width, height);
    struct row {
        const char* name;
        TextureDesc destination;
        std::uint64_t makes;
    };
    for (const row& r : {row{"equal descriptions", desc_2d(width, height), 1},
                         row{"float16 destination", desc_2d(width, height, TextureDesc::PixelFormat::float16), 2}}) {
        SCOPED_TRACE(r.name);
        const auto film = make(test::all_effects_off(processor::build_state()));
        const auto source = upload(queue(), width, height, pixels);
        const auto destination = TextureHolder::Make(queue(), r.destination);
        film->set_source(source);
        film->set_destination(destination);
        EXPECT_EQ(texture_makes([&] { film->process_default(); }), r.makes);
        std::vector<float> got;
        ASSERT_FALSE(destination->get_contents_vector(got));
        if (r.destination.pixel_format == TextureDesc::PixelFormat::float32) {
            EXPECT_EQ(got, pixels);
        }
    }
}

/// The base chain writes the film processor's ping texture in place and the post chain reads it
/// from there: into the destination itself when the descriptions are equal, else into the pong
/// texture, which one copy brings to the destination.
TEST_F(FilmTest, ThePostChainReadsTheBaseResultWhereTheBaseWroteIt) {
    const auto pixels = test::hdr_frame(width, height);
    struct row {
        const char* name;
        TextureDesc destination;
        bool post_writes_destination;
    };
    for (const row& r : {row{"equal descriptions", desc_2d(width, height), true},
                         row{"float16 destination", desc_2d(width, height, TextureDesc::PixelFormat::float16), false}}) {
        SCOPED_TRACE(r.name);
        const auto film = make(processor::build_state());
        const auto source = upload(queue(), width, height, pixels);
        const auto destination = TextureHolder::Make(queue(), r.destination);
        film->set_source(source);
        film->set_destination(destination);
        film->process_default();

        const auto& ping = film->base()->get_destination();
        ASSERT_TRUE(ping);
        EXPECT_EQ(film->base()->get_source(), source);
        EXPECT_EQ(film->post()->get_source(), ping);
        EXPECT_NE(ping, destination);
        EXPECT_EQ(ping->get_desc().label, "Filter[Film Filter] ping texture");
        EXPECT_EQ(ping->get_desc().mem_flags, TextureDesc::MemFlags::device_only);
        const auto& post_output = film->post()->get_destination();
        if (r.post_writes_destination) {
            EXPECT_EQ(post_output, destination);
        } else {
            ASSERT_TRUE(post_output);
            EXPECT_NE(post_output, destination);
            EXPECT_NE(post_output, ping);
            EXPECT_EQ(post_output->get_desc().label, "Filter[Film Filter] pong texture");
        }
    }
}

/// A step that fails on demand and otherwise copies.
class FailingStep : public PassKernel {
public:
    explicit FailingStep(const void* queue) : PassKernel(queue, nullptr, nullptr, false, "") {}
    void process() override {
        if (fail) throw std::runtime_error("step failed");
        PassKernel::process();
    }
    bool fail = true;
};

/// Nothing is caught: a failed base step passes out of the run before the post chain writes the
/// destination, and the next run of the same film processor starts afresh.
TEST_F(FilmTest, AFailedStepPassesOutOfTheRunAndTheNextRunStartsAfresh) {
    const auto film = make(test::all_effects_off(processor::build_state()));
    const auto step = std::make_shared<FailingStep>(queue());
    film->base()->add(step);
    const auto pixels = test::hdr_frame(width, height);
    film->set_source(upload(queue(), width, height, pixels));
    const auto destination = test::filled_texture(queue(), width, height, -9.0f);
    film->set_destination(destination);
    EXPECT_THROW(film->process_default(), std::runtime_error);
    for (const float v : download(destination)) ASSERT_EQ(v, -9.0f);

    step->fail = false;
    film->process_default();
    EXPECT_EQ(download(destination), pixels);
}

TEST_F(FilmTest, ADestinationOfAnotherSizeIsFilledThroughTheFinalCopy) {
    const auto film = make(test::all_effects_off(processor::build_state()));
    const auto pixels = test::hdr_frame(width, height);
    film->set_source(upload(queue(), width, height, pixels));
    const auto destination = test::filled_texture(queue(), width / 2, height / 2, -5.0f);
    film->set_destination(destination);
    EXPECT_EQ(texture_makes([&] { film->process_default(); }), 2u);
    const auto got = download(destination);
    for (const float v : got) EXPECT_NE(v, -5.0f);
}

/// The default chain of this build, run as the film processor runs it (both chains in place),
/// against the same chains run step by step into separate textures.
TEST_F(FilmTest, TheDefaultChainInPlaceMatchesTheChainsRunWithSeparateTextures) {
    const State state = frame_state();
    ASSERT_NE(state.gate_weave.translate_x, 0.0f);
    // Large enough for the film gate's pictures.
    constexpr std::size_t width = 320, height = 180;
    const auto pixels = test::hdr_frame(width, height);

    test::seed_chain_randomness();
    const auto film = make(state);
    film->set_source(upload(queue(), width, height, pixels));
    const auto destination = test::filled_texture(queue(), width, height, -1.0f);
    film->set_destination(destination);
    film->process_default();
    const auto got = download(destination);
    ASSERT_TRUE(film->base()->overscan_kernel()->get_overscan_mask()) << "the gate made no mask";

    const auto source = upload(queue(), width, height, pixels);
    const auto base = std::make_shared<processor::Base>(queue(), state, nullptr, nullptr, false, "");
    base->update(state);
    const auto post = std::make_shared<processor::Post>(queue(), state, nullptr, source, nullptr, false, "");
    post->update(state);
    const auto middle = TextureHolder::Make(queue(), desc_2d(width, height));
    const auto expected = TextureHolder::Make(queue(), desc_2d(width, height));
    test::seed_chain_randomness();
    base->process_textures(source, middle, false);
    post->process_textures(middle, expected, false);
    const auto want = download(expected);

    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(std::isfinite(got[i])) << "at " << i;
        ASSERT_NEAR(got[i], want[i], 1e-6f) << "at " << i;
    }
    EXPECT_NE(got, pixels);
}

} // namespace
} // namespace korvell
