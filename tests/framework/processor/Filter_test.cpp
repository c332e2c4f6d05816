/*
 * Checks how the chain runner hands textures from step to step, using fake kernels that compute
 * nothing but append one `call` per run to a vector owned by the fixture. The tests then compare
 * the recorded source and destination pointers, descriptions and lifetimes to find out which
 * intermediate textures the chain made, whether it ran in place, and whether a final copy filled
 * the destination. A fake given a marker texture copies that marker into its output, so a uniform
 * value in the destination shows which step's output ended up there. Both the buffer and the image
 * texture storage are covered, and the expected results branch on whichever storage the
 * destination uses.
 */
#include "framework/processor/Filter.h"

#include "gpu/runtime/Kernel.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::position_pixels;
using test::upload;

/// One run of a fake kernel: which kernel, and the textures it was given.
struct call {
    // The id given to `fake`; tests use it to check which steps ran and in what order, e.g. 9 for
    // a step that is switched off.
    int kernel;
    // Raw pointers are compared only for identity and own nothing, so recording a run does not
    // keep its textures alive.
    const TextureHolder* source;
    const TextureHolder* destination;
    // Copied at run time, so label, size, format and memory flags can be checked after the chain
    // has let the texture go; a default description when there is no destination.
    TextureDesc destination_desc;
    // A weak reference lets a test ask, through `expired()`, whether anyone still holds this
    // output once the run and the fakes have released it.
    std::weak_ptr<TextureHolder> output;
};

/// Records every run instead of computing; with a marker texture it also fills its destination
/// with the marker (a real copy), so a later copy of that output shows in the chain's result.
class CountingKernel : public Kernel {
public:
    // `calls` is a reference to the fixture's vector; the fixture declares `fakes` after `calls`,
    // so the kernels are destroyed before the vector they write to.
    CountingKernel(const void* queue, std::vector<call>& calls, int id, std::shared_ptr<TextureHolder> marker = nullptr)
        : Kernel(queue, "kernel_korvell_pass", nullptr, nullptr, false, ""), calls_(calls), id_(id),
          marker_(std::move(marker)), queue_(queue) {}

    // The run is recorded before the failure check, so a step that throws still appears in
    // `calls`; the failure test counts on exactly that.
    void process() override {
        const auto destination = get_destination();
        calls_.push_back({id_, get_source().get(), destination.get(), destination ? destination->get_desc() : TextureDesc{},
                          destination});
        if (fail) throw std::runtime_error("fake kernel failure");
        // A one-off pass kernel from the marker into this run's destination does a real copy, so
        // the marker's value can be found later in whatever texture the chain copies onward.
        if (marker_) PassKernel(queue_, marker_, destination, false, "").process();
    }

    // The chain asks this to decide whether a step may be left out because it would only copy its
    // input.
    bool passes_through() const override { return pass_through; }

    // Clears the source and destination this kernel keeps from its last run, so lifetime checks
    // see only what the chain itself still holds.
    void drop_textures() {
        set_source(nullptr);
        set_destination(nullptr);
    }

    bool fail = false;
    bool pass_through = false;

private:
    std::vector<call>& calls_;
    int id_;
    std::shared_ptr<TextureHolder> marker_;
    // Kept so that `process` can build the marker copy on the same queue.
    const void* queue_;
};

/// A chain with a name, as the film-look chains set theirs.
class NamedFilter : public Filter {
public:
    // The base class is built without textures and the name is set afterwards; the chain's
    // intermediate labels take the form "Filter[name] ping texture".
    NamedFilter(const void* queue, const std::string& name) : Filter(queue, nullptr, nullptr, false, "") {
        name_ = name;
    }
};

class FilterTest : public GpuTest {
protected:
    // 8 by 4 pixels with four floats each gives `floats` = 8 * 4 * 4 = 128.
    static constexpr int width = 8, height = 4;
    static constexpr std::size_t floats = width * height * 4;

    // Each pixel of `position_pixels` is computed from its position, so a copy can be compared
    // exactly against a fresh call with the same size.
    std::shared_ptr<TextureHolder> source_texture(int w = width, int h = height) {
        const auto sw = static_cast<std::size_t>(w), sh = static_cast<std::size_t>(h);
        return upload(queue(), sw, sh, position_pixels(sw, sh));
    }
    // A destination of zeros: if it is still all zeros after the run, no step and no copy wrote
    // it.
    std::shared_ptr<TextureHolder> zero_texture(int w = width, int h = height) {
        return test::filled_texture(queue(), w, h, 0.0f);
    }
    /// A texture of one value everywhere, for the fakes to write.
    std::shared_ptr<TextureHolder> marker_texture(float value, int w = width, int h = height) {
        return test::filled_texture(queue(), w, h, value);
    }
    // Every fake is kept in `fakes` so that `release_fake_textures` reaches it, and all of them
    // write to the same `calls`.
    std::shared_ptr<CountingKernel> fake(int id, std::shared_ptr<TextureHolder> marker = nullptr) {
        auto kernel = std::make_shared<CountingKernel>(queue(), calls, id, std::move(marker));
        fakes.push_back(kernel);
        return kernel;
    }
    /// The fakes keep the textures of their last run; let go of them, so what stays alive is
    /// what the chain holds.
    void release_fake_textures() {
        for (const auto& kernel : fakes) kernel->drop_textures();
    }

    std::vector<call> calls;
    std::vector<std::shared_ptr<CountingKernel>> fakes;
};

// With no source, neither the default run nor an in-place run calls a step or touches the
// destination.
TEST_F(FilterTest, WithoutSourceNothingRuns) {
    const auto destination = zero_texture();
    auto filter = std::make_shared<Filter>(queue(), nullptr, destination, false, "");
    filter->add(fake(1));
    filter->process_default();
    filter->process(true);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(download(destination), std::vector<float>(floats, 0.0f));
}

TEST_F(FilterTest, WithoutStepsCopiesTheSourceUnlessItIsTheDestination) {
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
    filter->process_default();
    EXPECT_EQ(download(destination), position_pixels(8, 4));

    const auto same = source_texture();
    // Source and destination are one texture and there are no steps, so the contents must stay as
    // they were.
    filter->process_textures(same, same, false);
    EXPECT_EQ(download(same), position_pixels(8, 4));
}

TEST_F(FilterTest, ThreeEnabledStepsUsePingPongAndTheDestination) {
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto filter = std::make_shared<NamedFilter>(queue(), "Base Filter");
    filter->add(fake(1)).add(fake(2)).add(fake(3));
    // `process_textures` returns the chain itself.
    EXPECT_EQ(&filter->process_textures(source, destination, false), filter.get());

    ASSERT_EQ(calls.size(), 3u);
    // The first step writes ping and the second writes pong; the third and last enabled step
    // writes the destination directly.
    const TextureHolder* ping = calls[0].destination;
    const TextureHolder* pong = calls[1].destination;
    EXPECT_EQ(calls[0].source, source.get());
    EXPECT_NE(ping, source.get());
    EXPECT_NE(ping, destination.get());
    EXPECT_NE(pong, ping);
    EXPECT_NE(pong, destination.get());
    EXPECT_EQ(calls[1].source, ping);
    EXPECT_EQ(calls[2].source, pong);
    EXPECT_EQ(calls[2].destination, destination.get());

    // The label comes from the chain's name, "Base Filter" here, with ping and pong set apart by
    // their suffixes.
    EXPECT_EQ(calls[0].destination_desc.label, "Filter[Base Filter] ping texture");
    EXPECT_EQ(calls[1].destination_desc.label, "Filter[Base Filter] pong texture");
    for (const int i : {0, 1}) {
        EXPECT_EQ(calls[i].destination_desc.mem_flags, TextureDesc::MemFlags::device_only);
        EXPECT_EQ(calls[i].destination_desc.width, 8u);
        EXPECT_EQ(calls[i].destination_desc.height, 4u);
    }
    // The fakes write nothing, so an untouched destination means no final copy ran.
    EXPECT_EQ(download(destination), std::vector<float>(floats, 0.0f));
    // Both intermediates were dropped at the end of the run.
    release_fake_textures();
    // After the fakes let go, both intermediates are gone, which shows that the chain dropped them
    // at the end of the run.
    EXPECT_TRUE(calls[0].output.expired());
    EXPECT_TRUE(calls[1].output.expired());
}

// With step 2 off, step 3 is the last to run, but it reads ping and writes pong rather than the
// destination, so a final copy is needed.
TEST_F(FilterTest, ADisabledStepEndsInAFinalCopy) {
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto filter = std::make_shared<NamedFilter>(queue(), "Base Filter");
    filter->add(fake(1)).add(fake(2), false).add(fake(3, marker_texture(0.25f)));
    filter->process_textures(source, destination, false);

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kernel, 1);
    EXPECT_EQ(calls[1].kernel, 3);
    EXPECT_EQ(calls[0].source, source.get());
    EXPECT_EQ(calls[1].source, calls[0].destination);
    EXPECT_EQ(calls[1].destination_desc.label, "Filter[Base Filter] pong texture");
    EXPECT_NE(calls[1].destination, destination.get());
    // Kernel 3 wrote its marker into the pong texture; the final copy brought it here.
    EXPECT_EQ(download(destination), std::vector<float>(floats, 0.25f));
}

TEST_F(FilterTest, AllStepsDisabledCopyTheSourceInBothModes) {
    for (const bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "normal");
        calls.clear();
        const auto source = source_texture();
        const auto destination = zero_texture();
        auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
        filter->add(fake(1), false).add(fake(2), false);
        filter->process(in_place);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(download(destination), position_pixels(8, 4));
    }
}

// The destination is 4x2 while the source is 8x4; both intermediates take the destination's 4x2
// description, and only the final copy writes the destination.
TEST_F(FilterTest, AnotherDestinationSizeIsReachedByTheFinalCopy) {
    const auto source = source_texture(8, 4);
    const auto destination = zero_texture(4, 2);
    auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
    filter->add(fake(1)).add(fake(2, marker_texture(0.5f, 4, 2)));
    filter->process_default();

    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_NE(c.destination, destination.get());
        EXPECT_EQ(c.destination_desc.width, 4u) << "the destination's description";
        EXPECT_EQ(c.destination_desc.height, 2u);
    }
    EXPECT_EQ(download(destination), std::vector<float>(4 * 2 * 4, 0.5f));
}

// Here the intermediates take the 4x2 float16 description of the source, not the destination's
// 8x4.
TEST_F(FilterTest, ASmallerSourceGivesTheIntermediatesItsDescription) {
    TextureDesc half = desc_2d(4, 2, TextureDesc::PixelFormat::float16);
    const auto source = TextureHolder::Make(queue(), half);
    const auto destination = zero_texture(8, 4);
    auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
    filter->add(fake(1)).add(fake(2));
    filter->process_default();

    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.destination_desc.width, 4u);
        EXPECT_EQ(c.destination_desc.height, 2u);
        EXPECT_EQ(c.destination_desc.pixel_format, TextureDesc::PixelFormat::float16);
        EXPECT_NE(c.destination, destination.get());
    }
}

// In place, buffer storage reads and writes the destination in every step after the first. Image
// storage never gives a step one image to read and write: the steps alternate between the
// destination and one scratch texture, and the last step's result still ends in the destination.
TEST_F(FilterTest, InPlaceStepsWorkOnTheDestination) {
    // One in-place scenario: the number of enabled steps, whether the source is the destination
    // itself, and whether a switched-off step follows the first.
    struct in_place_case {
        const char* name;
        std::size_t steps;
        bool source_is_destination;
        bool disabled_step; // a disabled step between the first and the second
    };
    const in_place_case cases[] = {
        {"three enabled steps of four", 3, false, true},
        {"two steps", 2, false, false},
        {"one step", 1, false, false},
        {"three steps on the destination itself", 3, true, false},
        {"two steps on the destination itself", 2, true, false},
        {"one step on the destination itself", 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const auto destination = zero_texture();
        const auto source = c.source_is_destination ? destination : source_texture();
        // The expectations below depend on the storage kind the destination ends up with.
        const bool images = texture_storage_of(*destination) == TextureStorage::image;
        auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
        for (std::size_t i = 0; i < c.steps; ++i) {
            // The last step leaves a marker in its output, to be found in the destination.
            filter->add(fake(static_cast<int>(i), i + 1 == c.steps ? marker_texture(0.75f) : nullptr));
            // Fake 9 is switched off, so it must never show up in `calls`; that is why the call
            // count equals `steps`.
            if (i == 0 && c.disabled_step) filter->add(fake(9), false);
        }
        filter->process(true);

        ASSERT_EQ(calls.size(), c.steps);
        EXPECT_EQ(calls[0].source, source.get());
        // Collects every output that is not the destination, so the number of scratch textures can
        // be counted.
        std::set<const TextureHolder*> others;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            if (i > 0) {
                EXPECT_EQ(calls[i].source, calls[i - 1].destination);
            }
            if (images) {
                EXPECT_NE(calls[i].source, calls[i].destination);
            } else {
                EXPECT_EQ(calls[i].destination, destination.get());
            }
            if (calls[i].destination != destination.get()) others.insert(calls[i].destination);
        }
        // With images there is one scratch texture when there are two or more steps, or when the
        // only step reads the destination itself; a single step from a separate source writes the
        // destination directly and needs none.
        EXPECT_EQ(others.size(), images && (c.steps > 1 || c.source_is_destination) ? 1u : 0u)
            << "one scratch texture with images, none with buffers";
        // Whatever the path, the last step's marker must end up in all 128 floats of the
        // destination.
        EXPECT_EQ(download(destination), std::vector<float>(floats, 0.75f));
    }
}

TEST_F(FilterTest, AStepThatPassesThroughIsLeftOut) {
    // In place, a first step that would only copy the source into the destination is left out:
    // the next step reads the source itself. Alone, it leaves the final copy.
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
    // The same pass-through kernel is added again to the chains below, which is why it is kept in
    // a variable.
    const auto through = fake(1);
    through->pass_through = true;
    filter->add(through).add(fake(2)).add(fake(3));
    // In place, the pass-through first step is skipped, so kernel 2 reads the source and writes
    // the destination, and kernel 3 then works from the destination.
    filter->process(true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kernel, 2);
    EXPECT_EQ(calls[0].source, source.get());
    EXPECT_EQ(calls[0].destination, destination.get());
    EXPECT_EQ(calls[1].source, destination.get());

    // A chain whose only step passes through runs nothing in either mode, and the destination
    // receives the source pixels through the final copy.
    for (const bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "alone, in place" : "alone");
        calls.clear();
        const auto alone_destination = zero_texture();
        auto alone = std::make_shared<Filter>(queue(), source, alone_destination, false, "");
        alone->add(through);
        alone->process(in_place);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(download(alone_destination), position_pixels(8, 4));
    }

    // Between two steps of a normal run the next step reads the previous output.
    calls.clear();
    // In a normal run the skipped step in the middle does not break the hand-off: kernel 5 reads
    // kernel 4's output, and its marker reaches the destination.
    auto normal = std::make_shared<Filter>(queue(), source, destination, false, "");
    normal->add(fake(4)).add(through).add(fake(5, marker_texture(0.75f)));
    normal->process(false);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].source, calls[0].destination);
    EXPECT_EQ(download(destination), std::vector<float>(floats, 0.75f));
}

TEST_F(FilterTest, ASubChainRunsFromTheCurrentInputWithItsOwnMode) {
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto inner = std::make_shared<Filter>(queue(), nullptr, nullptr, false, "");
    inner->add(fake(21)).add(fake(22));
    auto outer = std::make_shared<Filter>(queue(), source, destination, false, "");
    // The sub-chain goes in enabled, with the second flag set; the assertions below expect it to
    // run in place on the outer pong texture with buffers, and with a scratch texture of its own
    // with images.
    outer->add(fake(1)).add(inner, true, true).add(fake(3));
    outer->process_default();

    ASSERT_EQ(calls.size(), 4u);
    // Ping is the output of the first outer step, and pong is what the last outer step reads.
    const TextureHolder* ping = calls[0].destination;
    const TextureHolder* pong = calls[3].source;
    EXPECT_NE(pong, ping);
    EXPECT_EQ(calls[1].kernel, 21);
    EXPECT_EQ(calls[1].source, ping);
    EXPECT_EQ(calls[2].kernel, 22);
    EXPECT_EQ(calls[2].source, calls[1].destination);
    EXPECT_EQ(calls[2].destination, pong) << "the sub-chain ends in the outer pong texture";
    if (texture_storage_of(*destination) == TextureStorage::image) {
        EXPECT_NE(calls[1].destination, ping);
        EXPECT_NE(calls[1].destination, pong) << "a scratch texture of its own between its steps";
    } else {
        EXPECT_EQ(calls[1].destination, pong) << "the sub-chain runs in place on the outer pong texture";
    }
    EXPECT_EQ(calls[3].destination, destination.get());
    // After the run the sub-chain still refers to the outer ping and pong as its own source and
    // destination.
    EXPECT_EQ(inner->get_source().get(), ping);
    EXPECT_EQ(inner->get_destination().get(), pong);
}

// A one-step chain from a texture into itself: with buffers the step writes the texture it reads;
// with images it writes the ping texture, and a copy brings the result back.
TEST_F(FilterTest, OneStepFromATextureIntoItself) {
    // One texture serves as both source and destination; with images the step writes ping, and a
    // copy brings its result back into the texture.
    const auto texture = source_texture();
    auto filter = std::make_shared<Filter>(queue(), texture, texture, false, "");
    filter->add(fake(1, marker_texture(0.75f)));
    filter->process_default();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, texture.get());
    if (texture_storage_of(*texture) == TextureStorage::image) {
        EXPECT_NE(calls[0].destination, texture.get());
    } else {
        EXPECT_EQ(calls[0].destination, texture.get());
    }
    EXPECT_EQ(download(texture), std::vector<float>(floats, 0.75f));
}

TEST_F(FilterTest, SetEnabledAndIndexOfGoByPositionAndIdentity) {
    auto filter = std::make_shared<Filter>(queue(), nullptr, nullptr, false, "");
    const auto first = fake(1);
    const auto last = fake(3);
    filter->add(first).add(std::make_shared<Filter>(queue(), nullptr, nullptr, false, "")).add(last);

    EXPECT_EQ(filter->index_of(first), 0);
    EXPECT_EQ(filter->index_of(last), 2);
    // A kernel that is equal but not the same one is not found; lookup goes by identity.
    EXPECT_EQ(filter->index_of(fake(1)), -1) << "an equal kernel is not the same kernel";
    EXPECT_EQ(filter->index_of(nullptr), -1);

    struct index_case {
        const char* name;
        int index;
        bool expected;
    };
    // The sub-chain counts as one item, so index 3 equals the item count and is refused, as is -1.
    const index_case cases[] = {{"first", 0, true}, {"sub-chain", 1, true}, {"last", 2, true},
                                {"item count", 3, false}, {"negative", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter->set_enabled(c.index, true), c.expected);
    }
    // A kernel that is not in the chain cannot be switched and gives false.
    EXPECT_FALSE(filter->set_enabled(fake(9), false));
    // Adding an empty pointer throws `invalid_argument` and leaves the chain at three items, so
    // index 3 is still refused on the next line.
    EXPECT_THROW(filter->add(std::shared_ptr<Kernel>()), std::invalid_argument);
    EXPECT_THROW(filter->add(std::shared_ptr<Filter>()), std::invalid_argument);
    EXPECT_FALSE(filter->set_enabled(3, true)) << "a refused step is not added";
    EXPECT_TRUE(filter->set_enabled(last, false));

    const auto source = source_texture();
    const auto destination = zero_texture();
    filter->process_textures(source, destination, false);
    for (const auto& c : calls) EXPECT_NE(c.kernel, 3) << "the switched-off kernel does not run";
}

// With no name set, `get_name` gives the qualified type name, and that name goes into the labels
// of the intermediates.
TEST_F(FilterTest, AnUnnamedChainLabelsWithTheTypeName) {
    auto filter = std::make_shared<Filter>(queue(), source_texture(), zero_texture(), false, "");
    EXPECT_EQ(filter->get_name(), "korvell::Filter");
    EXPECT_EQ(filter->get_command_queue(), queue());
    filter->add(fake(1)).add(fake(2), false);
    filter->process_default();
    ASSERT_EQ(calls.size(), 1u);
    // The second step is switched off, so the one enabled step writes ping, and the label carries
    // the type name.
    EXPECT_EQ(calls[0].destination_desc.label, "Filter[korvell::Filter] ping texture");
}

TEST_F(FilterTest, AFailedStepPassesOutAndTheNextRunStartsAfresh) {
    const auto source = source_texture();
    const auto destination = zero_texture();
    auto filter = std::make_shared<Filter>(queue(), source, destination, false, "");
    const auto failing = fake(2);
    failing->fail = true;
    filter->add(fake(1)).add(failing).add(fake(3));
    EXPECT_THROW(filter->process_default(), std::runtime_error);
    // Kernel 1 and the failing kernel are both recorded; kernel 3 never runs because the exception
    // leaves the run.
    ASSERT_EQ(calls.size(), 2u);
    const auto ping = calls[0].output;
    release_fake_textures();
    // After the failure, the chain still holds the ping texture of the aborted run.
    EXPECT_FALSE(ping.expired()) << "kept until the next run";

    failing->fail = false;
    calls.clear();
    filter->process_default();
    EXPECT_EQ(calls.size(), 3u);
    release_fake_textures();
    // The next successful run gives up the old ping, so nothing from the failed run is still
    // alive.
    EXPECT_TRUE(ping.expired());
}

} // namespace
} // namespace korvell
