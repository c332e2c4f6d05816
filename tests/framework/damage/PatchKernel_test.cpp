/*
 * Tests PatchKernel end to end on a GPU queue: splitting the draw count into passes of at most
 * six, drawing patches from a random 768 x 432 frame into a destination filled with 7, and the
 * paths where nothing is drawn, pictures fail to decode or passes fail. The fixture's run method
 * uploads the frame, builds a kernel from a state, bundle and options, optionally switches to
 * whole-frame passes or draws in place, processes it, and can hand back the implementation so
 * tests can read its selected textures and per-patch parameter buffers. Tests that compare outputs
 * or parameters reseed the patch engines before each run, or use freeze, so that the random draws
 * repeat.
 */
#include "framework/damage/PatchKernel.h"

#include "core/StringHash.h"
#include "framework/damage/PatchRandom.h"
#include "framework/damage/patch_repo.h"
#include "gpu/opencl/EnqueueCheck.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureMemoryException.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"
#include "tests/support/LogTail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace korvell {
namespace {

using impl::PatchPass;
using test::GpuTest;
using test::HostImage;

std::shared_ptr<const PatchBundle> built_in(const char* id) {
    return patch_repo_instance().get_bundle(string_hash(id));
}

/// The built-in type's preset with `amount` patches.
states::PatchState preset(const char* id, float amount) {
    // Starts from the bundle's preset so that only the amount differs.
    states::PatchState state = built_in(id)->get_state();
    state.amount.value = amount;
    return state;
}

std::vector<patch_params_t> buffers_of(const impl::PatchKernelImpl& impl) {
    std::vector<patch_params_t> params;
    for (const auto& buffer : impl.params_buffers) {
        patch_params_t p;
        // The test expects get_contents to return false when it reads one patch_params_t out of
        // each buffer.
        EXPECT_FALSE(buffer->get_contents(&p, sizeof(p)));
        params.push_back(p);
    }
    return params;
}

TEST(PatchPasses, FullPassesOfSixThenTheRest) {
    const PatchPass six{"kernel_korvell_patch06_overlay", 6};
    struct pass_case {
        std::uint64_t draw_count;
        std::vector<PatchPass> passes;
    };
    // A count splits into as many full passes of six as fit, then one pass for the rest, named by
    // its patch count: 13 = 6 + 6 + 1, 16 = 6 + 6 + 4, and 0 gives no pass.
    const pass_case cases[] = {
        {0, {}},
        {1, {{"kernel_korvell_patch01_overlay", 1}}},
        {5, {{"kernel_korvell_patch05_overlay", 5}}},
        {6, {six}},
        {13, {six, six, {"kernel_korvell_patch01_overlay", 1}}},
        {16, {six, six, {"kernel_korvell_patch04_overlay", 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(impl::patch_passes(c.draw_count), c.passes) << c.draw_count;
}

class PatchKernelTest : public GpuTest {
protected:
    // The width of 768 is a fifth of UHD's 3840, which is why the patches come out small.
    static constexpr int width = 768, height = 432;

    void SetUp() override {
        GpuTest::SetUp();
        frame_ = test::random_host_image(width, height, 11, 0.05f, 0.6f);
    }

    /// Runs a patch kernel of the type from the frame into a fresh destination (or in place).
    std::vector<float> run(const states::PatchState& state, const std::shared_ptr<const PatchBundle>& bundle,
                           const PatchKernelOptions& options = {}, bool whole_frame = false, bool in_place = false,
                           std::shared_ptr<impl::PatchKernelImpl>* used = nullptr) {
        const auto source = test::upload(queue(), frame_);
        // In place writes back into the source; otherwise the destination starts at 7, so
        // unwritten pixels show.
        const auto destination = in_place ? source : test::filled_texture(queue(), width, height, 7.0f);
        PatchKernel kernel(queue(), state, bundle, options, source, destination, false, "");
        // Set on the implementation before process so that it picks whole-frame passes instead of
        // boxes.
        kernel.get_impl()->whole_frame_passes = whole_frame;
        kernel.process();
        if (used) *used = kernel.get_impl();
        return test::download(destination);
    }

    HostImage frame_;
};

TEST_F(PatchKernelTest, EveryPatchOfTheDrawCountGetsItsParameters) {
    struct count_case {
        float amount;
        std::size_t buffers;
    };
    // On this frame, a fifth of UHD's width, patches of the preset are a few pixels wide and a few
    // may all miss the picture's specks: these are twice as large, from every size class.
    impl::seed_patch_engines(13, 14);
    // One parameter buffer per patch in the draw count: 13, 6 and 4.
    for (const auto& c : {count_case{13, 13}, count_case{6, 6}, count_case{4, 4}}) {
        SCOPED_TRACE(c.amount);
        std::shared_ptr<impl::PatchKernelImpl> used;
        states::PatchState state = preset("dust", c.amount);
        state.scale.value = 100.0f;
        state.size_balance.value = 100.0f;
        const auto out = run(state, built_in("dust"), {}, false, false, &used);
        EXPECT_EQ(used->params_buffers.size(), c.buffers);
        EXPECT_NE(out, frame_.pixels) << "dust was drawn";
        // Checked against the fill value of 7 to show the destination was written.
        test::expect_overwritten(out, 7.0f);
    }
    // Four dust slots over three selected textures: the fourth reuses the first.
    std::shared_ptr<impl::PatchKernelImpl> used;
    run(preset("dust", 4), built_in("dust"), {}, false, false, &used);
    EXPECT_EQ(used->textures.size(), 3u);
}

TEST_F(PatchKernelTest, NothingToDrawCopiesTheSource) {
    struct nothing_case {
        const char* name;
        states::PatchState state;
        std::shared_ptr<const PatchBundle> bundle;
    };
    // A bundle with no pictures, and so no size classes.
    const auto empty = std::make_shared<const PatchBundle>(test::dust_like("empty"), ImageList{}, std::vector<std::int32_t>{});
    states::PatchState rare = preset("hairs", 4);
    rare.amount_factor = 0.01f;
    const nothing_case cases[] = {
        {"amount 0", preset("dust", 0), built_in("dust")},
        {"a factor that leaves no patch", rare, built_in("hairs")},
        {"no bundle", preset("dust", 4), nullptr},
        {"a bundle without size classes", preset("dust", 4), empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves the frame unchanged, both into a fresh destination and in place.
        EXPECT_EQ(run(c.state, c.bundle), frame_.pixels);
        EXPECT_EQ(run(c.state, c.bundle, {}, false, true), frame_.pixels) << "in place";
    }
}

TEST_F(PatchKernelTest, PicturesThatDoNotDecodeDrawNothing) {
    const ImageList damaged{test::damaged_png(16, 16), test::damaged_png(16, 16), test::damaged_png(32, 32)};
    const auto bundle = std::make_shared<const PatchBundle>(test::dust_like("damaged"), damaged, std::vector<std::int32_t>{});
    // The headers are readable, so classes exist; the failure comes only when the cache decodes.
    ASSERT_FALSE(bundle->get_size_keys().empty()) << "the headers are good";
    const test::LogTail log;
    std::shared_ptr<impl::PatchKernelImpl> used;
    states::PatchState state = test::dust_like("damaged");
    state.amount.value = 8.0f;
    EXPECT_EQ(run(state, bundle, {}, false, false, &used), frame_.pixels);
    // No texture survives the failed decodes, so nothing is drawn.
    EXPECT_TRUE(used->textures.empty());
    EXPECT_TRUE(log.contains("patch_cache PATCH cache error: image buffer is not VALID")) << log.text();
    EXPECT_TRUE(log.contains("PatchNxKernel error: patch texture size: 256 with index: "));
}

TEST_F(PatchKernelTest, FailingPassesAreLoggedAndSkippedLeavingTheInput) {
    // A mask stored the other way than the device's kernels read textures: binding it fails in
    // every pass, after the frame was copied into the destination.
    const TextureStorage own = texture_storage(queue());
    // The override is set only while the mask is created and cleared right after, so only the mask
    // uses the other storage.
    set_texture_storage_override(own == TextureStorage::image ? TextureStorage::buffer : TextureStorage::image);
    PatchKernelOptions options;
    options.damage_mask = test::filled_texture(queue(), width, height, 1.0f);
    set_texture_storage_override(std::nullopt);
    for (const bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "apart");
        const test::LogTail log;
        std::shared_ptr<impl::PatchKernelImpl> used;
        // Thirteen patches give passes of 6, 6 and 1; each fails, and the output is the frame
        // copied before the passes.
        EXPECT_EQ(run(preset("dust", 13), built_in("dust"), options, false, in_place, &used), frame_.pixels);
        EXPECT_FALSE(used->textures.empty()) << "the selection was made";
        EXPECT_TRUE(log.contains("ERROR : PatchNxKernel error: Unable to pass to kernel kernel_korvell_patch06_overlay"))
            << log.text();
        // Two failures of the six-patch kernel, one for each full pass.
        EXPECT_EQ(log.count("ERROR : PatchKernel one_stage_kernel_name: kernel_korvell_patch06_overlay, error: "), 2);
        EXPECT_TRUE(log.contains("ERROR : PatchKernel kernel_name: kernel_korvell_patch01_overlay kernel_number = 1 error: "));
    }
}

TEST_F(PatchKernelTest, BoxesGiveWhatWholeFramePassesGive) {
    struct box_case {
        const char* name;
        float amount, scale, size_balance, negative_balance;
    };
    const box_case cases[] = {
        {"presets, half of them dark", 20, -1, -1, 50},
        {"the largest pictures at the largest scale", 30, 100, 100, 20},
        {"small ones", 40, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // Each class is shuffled once per process, so the pictures behind fixed draws change from
        // run to run, and a few small patches on this fifth of UHD's width can all miss their
        // pictures' specks: some type of each row draws.
        int drawn = 0;
        for (const char* id : {"dust", "hairs", "scratches"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + id);
            states::PatchState state = preset(id, c.amount);
            if (c.scale >= 0) state.scale.value = c.scale;
            if (c.size_balance >= 0) state.size_balance.value = c.size_balance;
            state.negative_balance.value = c.negative_balance;
            // The same seeds before each of the three runs let boxes, whole-frame passes and
            // in-place drawing use the same draws.
            impl::seed_patch_engines(7, 8);
            const auto boxes = run(state, built_in(id));
            impl::seed_patch_engines(7, 8);
            const auto whole = run(state, built_in(id), {}, true);
            impl::seed_patch_engines(7, 8);
            const auto in_place = run(state, built_in(id), {}, false, true);
            EXPECT_EQ(boxes, whole);
            EXPECT_EQ(in_place, whole);
            // Counts the types whose frame changed; per the comment above, at least one per row
            // must draw.
            drawn += whole != frame_.pixels ? 1 : 0;
        }
        EXPECT_GT(drawn, 0) << c.name;
    }
}

TEST_F(PatchKernelTest, FreezeRepeatsPicksAndParametersButOpacityAndChromaticity) {
    PatchKernelOptions options;
    options.freeze = true;
    options.amount_jitter = true; // ignored while frozen
    states::PatchState state = preset("dust", 9);
    state.scale.value = 43.0f; // a key of its own
    std::shared_ptr<impl::PatchKernelImpl> first, second, changed;
    const auto first_frame = run(state, built_in("dust"), options, false, false, &first);
    EXPECT_EQ(run(state, built_in("dust"), options, false, false, &second), first_frame);
    EXPECT_EQ(second->textures, first->textures);
    states::PatchState fainter = state;
    fainter.opacity.value = 40.0f;
    fainter.chromaticity.value = 20.0f;
    run(fainter, built_in("dust"), options, false, false, &changed);
    // The parameters each run left in its buffers, one per patch.
    const auto a = buffers_of(*first), b = buffers_of(*second), c = buffers_of(*changed);
    ASSERT_EQ(a.size(), 9u);
    ASSERT_EQ(c.size(), 9u);
    std::set<std::array<float, 2>> positions;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(patch_params_t)), 0);
        // Preset opacity maps to 1 and, while frozen, is not multiplied by the random factor; the
        // fainter state's 40 and 20 map to 0.4 and 0.2.
        EXPECT_FLOAT_EQ(a[i].opacity, 1.0f) << "the current mapped opacity, without the random factor";
        EXPECT_FLOAT_EQ(c[i].opacity, 0.4f);
        EXPECT_FLOAT_EQ(c[i].chromaticity, 0.2f);
        EXPECT_EQ(c[i].position, a[i].position);
        EXPECT_EQ(c[i].warp, a[i].warp);
        positions.insert(a[i].position);
    }
    // A set of positions the size of the buffer list means every slot got its own position.
    EXPECT_EQ(positions.size(), a.size()) << "no two slots alike, also where they share a texture";
}

TEST_F(PatchKernelTest, TheRegionReachesEveryPass) {
    PatchKernelOptions options;
    options.freeze = true;
    states::PatchState state = preset("hairs", 7);
    state.scale.value = 44.0f;
    // Region origin 0.25, 0.5, width 0.5 and height 0.25 of the frame.
    const auto region = std::make_shared<const Kernel::Region>(Kernel::Region{0.25f, 0.5f, 0.5f, 0.25f, 0, 0, 0, 0});
    const auto run_with = [&](const std::shared_ptr<const Kernel::Region>& r) {
        const auto source = test::upload(queue(), frame_);
        const auto destination = TextureHolder::Make(queue(), test::desc_2d(width, height));
        PatchKernel kernel(queue(), state, built_in("hairs"), options, source, destination, false, "");
        kernel.set_region(r);
        kernel.process();
        return buffers_of(*kernel.get_impl());
    };
    const auto whole = run_with(nullptr);
    const auto part = run_with(region);
    ASSERT_EQ(whole.size(), 7u);
    ASSERT_EQ(part.size(), 7u);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        // Freeze keeps the draws alike in both runs, so the region only remaps positions into its
        // own range and divides the viewport scale by its height of 0.25.
        EXPECT_FLOAT_EQ(part[i].position[0], (whole[i].position[0] - 0.25f) / 0.5f);
        EXPECT_FLOAT_EQ(part[i].position[1], (whole[i].position[1] - 0.5f) / 0.25f);
        EXPECT_FLOAT_EQ(part[i].viewport_scale, whole[i].viewport_scale / 0.25f);
    }
}

TEST_F(PatchKernelTest, APassThatFindsNoDeviceMemoryFailsTheFrameAsOutOfMemory) {
    // Skipping the pass would hand the host a frame without its damage and say nothing of why.
    const auto source = test::upload(queue(), frame_);
    const auto destination = test::filled_texture(queue(), width, height, 7.0f);
    PatchKernel kernel(queue(), preset("dust", 13), built_in("dust"), {}, source, destination, false, "");
    kernel.process();
    // The first process must have drawn, so the failure below comes from the second frame.
    ASSERT_TRUE(kernel.get_scratch()) << "the first frame drew";
    const test::LogTail log;
    kernel.set_patch_state(preset("dust", 13));
    // Until reset, enqueues report an allocation failure, which process turns into
    // memory_exception instead of a logged skip.
    opencl::inject_enqueue_status_for_testing(CL_MEM_OBJECT_ALLOCATION_FAILURE);
    EXPECT_THROW(kernel.process(), texture::memory_exception);
    // Restoring success keeps the injected status from reaching later tests.
    opencl::inject_enqueue_status_for_testing(CL_SUCCESS);
    EXPECT_FALSE(log.contains("PatchKernel one_stage_kernel_name")) << log.text();
}

TEST_F(PatchKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::upload(queue(), frame_);
    // A missing destination, and in the next check a missing source, raises runtime_error from
    // construction or process.
    EXPECT_THROW(PatchKernel(queue(), preset("dust", 4), built_in("dust"), {}, texture, nullptr, false, "").process(),
                 std::runtime_error);
    EXPECT_THROW(PatchKernel(queue(), preset("dust", 4), built_in("dust"), {}, nullptr, texture, false, "").process(),
                 std::runtime_error);
}

} // namespace
} // namespace korvell
