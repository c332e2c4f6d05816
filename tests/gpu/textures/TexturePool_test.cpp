/*
 * Tests the process-wide texture pool through TextureHolder::Make. When a texture is released, its
 * image stays in the pool as idle, and the next Make with an equal description on the same queue
 * gets it back; that counts as a reuse, not an allocation. Before each test the fixture clears the
 * pool, resets its limits and records a stats snapshot, so reuses() and allocations() count only
 * what that test did. The cases cover matching on every field but the label, refilling from host
 * or device memory, discarding images another queue used, per-queue reuse, byte accounting under
 * limits, and refused descriptions.
 */
#include "gpu/textures/TexturePool.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::position_pixels;

class TexturePoolTest : public GpuTest {
protected:
    // The pool is one instance shared by every test, so idle images and lowered limits from an
    // earlier test would leak in. The snapshot is taken after the clear, so the counter deltas
    // start at zero.
    void SetUp() override {
        GpuTest::SetUp();
        pool().clear();
        pool().set_limits({});
        before_ = pool().stats();
    }
    // Returns each queue that second_queue handed out to the device cache.
    void TearDown() override {
        for (void* queue : borrowed_) gpu_device_cache_instance().release_command_queue(queue);
    }
    static texture_pool& pool() { return texture_pool_instance(); }
    // The pool's counters add up over the whole process, so the test's own share is the difference
    // from the snapshot: for example, 12 reuses before and 13 now gives 1.
    std::uint64_t reuses() const { return pool().stats().reuses - before_.reuses; }
    std::uint64_t allocations() const { return pool().stats().allocations - before_.allocations; }

    /// Another queue of the same device (and context).
    void* second_queue() {
        auto& cache = gpu_device_cache_instance();
        // Asks the cache for a queue on the first default device; the tests assert it is non-null
        // and, where they need it, distinct from queue().
        void* queue = cache.get_command_queue(get_device_id(cache.get_default_device_list().front()));
        // Only queues actually obtained are recorded, so TearDown releases nothing it did not
        // borrow.
        if (queue) borrowed_.push_back(queue);
        return queue;
    }

    ResourcePoolStats before_;
    std::vector<void*> borrowed_;
};

TEST_F(TexturePoolTest, AReleasedTextureServesTheNextMakeOfAnEqualDescriptionUnderItsNewLabel) {
    TextureDesc desc = desc_2d(16, 8);
    desc.label = "first";
    auto first = TextureHolder::Make(queue(), desc);
    // The address is kept before reset() drops the last reference, which is what returns the image
    // to the pool.
    const void* image = first->get_memory();
    first.reset();

    desc.label = "second";
    const auto second = TextureHolder::Make(queue(), desc);
    EXPECT_EQ(second->get_memory(), image);
    EXPECT_EQ(second->get_desc().label, "second");
    // Of the two Makes, the first allocated and the second reused, so both deltas are 1.
    EXPECT_EQ(reuses(), 1u);
    EXPECT_EQ(allocations(), 1u);
}

// Each row changes one field of the base description; none of them may be served the base's idle
// image.
TEST_F(TexturePoolTest, DescriptionsThatDifferInAnyFieldButTheLabelGetTheirOwnImage) {
    const TextureDesc base = desc_2d(16, 8);
    struct row {
        const char* name;
        TextureDesc desc;
    };
    std::vector<row> rows;
    rows.push_back({"width", base});
    rows.back().desc.width = 17;
    rows.push_back({"height", base});
    rows.back().desc.height = 9;
    rows.push_back({"pixel format", base});
    rows.back().desc.pixel_format = TextureDesc::PixelFormat::float16;
    rows.push_back({"memory flags", base});
    rows.back().desc.mem_flags = TextureDesc::MemFlags::device_only;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clearing per row leaves this row's released base image as the only idle one, so a reuse
        // could only come from a wrong match.
        pool().clear();
        auto held = TextureHolder::Make(queue(), base);
        const void* image = held->get_memory();
        held.reset();
        const auto other = TextureHolder::Make(queue(), r.desc);
        EXPECT_NE(other->get_memory(), image);
        // The returned texture must carry exactly the requested description, not the base's.
        EXPECT_EQ(other->get_desc(), r.desc);
    }
}

TEST_F(TexturePoolTest, AReusedImageTakesTheNewContentsFromHostOrDeviceMemory) {
    const auto pixels = position_pixels(8, 4);
    // The first image is filled with -1 (8 × 4 texels × 4 channels = 128 floats), so any stale
    // content surviving the reuse would show up in the download.
    auto old = TextureHolder::Make(queue(), desc_2d(8, 4), std::vector<float>(8 * 4 * 4, -1.0f).data());
    old.reset();
    auto from_host = TextureHolder::Make(queue(), desc_2d(8, 4), pixels.data());
    EXPECT_EQ(reuses(), 1u);
    EXPECT_EQ(download(from_host), pixels);

    std::vector<float> other = pixels;
    for (float& v : other) v += 0.5f;
    // A device buffer holding the shifted pixels, 0.5 above the host ones, so the two fills can be
    // told apart.
    const auto buffer = MemoryHolder::Make(queue(), other.data(), other.size() * sizeof(float), 1);
    const void* image = from_host->get_memory();
    from_host.reset();
    // The buffer's device memory is passed as the source, with the trailing true choosing the
    // device path.
    const auto from_device =
        TextureHolder::Make(queue(), desc_2d(8, 4), static_cast<const float*>(buffer->get_memory()), true);
    EXPECT_EQ(from_device->get_memory(), image);
    EXPECT_EQ(download(from_device), other);
}

TEST_F(TexturePoolTest, AnImageGivenToAKernelOfAnotherQueueIsNotReused) {
    void* other_queue = second_queue();
    ASSERT_NE(other_queue, nullptr);
    ASSERT_NE(other_queue, queue());
    auto shared = TextureHolder::Make(queue(), desc_2d(8, 4), position_pixels(8, 4).data());
    const auto copy = TextureHolder::Make(other_queue, desc_2d(8, 4));
    // The other queue's kernel reads `shared`, which marks its image as used outside its own
    // queue.
    PassKernel(other_queue, shared, copy, true, "").process();
    shared.reset();
    // Releasing it discards the image instead of keeping it idle: one more discard, and nothing
    // left idle.
    EXPECT_EQ(pool().stats().discarded - before_.discarded, 1u);
    EXPECT_EQ(pool().stats().idle_count, 0u);

    // Released, not kept: the next request makes a new image.
    const auto next = TextureHolder::Make(queue(), desc_2d(8, 4));
    EXPECT_EQ(reuses(), 0u);
    // The copy holds the uploaded pixels, so the kernel did run on the other queue before the
    // discard.
    EXPECT_EQ(download(copy), position_pixels(8, 4));
}

TEST_F(TexturePoolTest, ImagesAreReusedOnTheirOwnQueueOnly) {
    void* other_queue = second_queue();
    ASSERT_NE(other_queue, nullptr);
    auto mine = TextureHolder::Make(queue(), desc_2d(8, 4));
    const void* image = mine->get_memory();
    mine.reset();
    const auto theirs = TextureHolder::Make(other_queue, desc_2d(8, 4));
    // An idle image of queue() is not handed to a request on another queue, even with an equal
    // description.
    EXPECT_NE(theirs->get_memory(), image);
    pool().clear_queue(queue());
    // clear_queue drops the one idle image of queue(); `theirs` is still alive, so nothing stays
    // idle.
    EXPECT_EQ(pool().stats().idle_count, 0u);
}

TEST_F(TexturePoolTest, HeldAndPeakBytesFollowTheTexturesAlive) {
    // 8 × 4 texels of 4 float32 channels at 16 bytes each gives 512 bytes per texture.
    const std::uint64_t bytes = 8 * 4 * 16;
    // Resetting the peak keeps earlier tests from raising peak_held_bytes above this test's 1024.
    pool().reset_peak();
    {
        const auto a = TextureHolder::Make(queue(), desc_2d(8, 4));
        const auto b = TextureHolder::Make(queue(), desc_2d(8, 4));
        EXPECT_EQ(pool().stats().held_bytes, 2 * bytes);
    }
    const auto stats = pool().stats();
    // After the scope both images are idle, so they still count as held, and the peak stays at
    // both of them.
    EXPECT_EQ(stats.idle_bytes, 2 * bytes);
    EXPECT_EQ(stats.peak_held_bytes, 2 * bytes);
    pool().set_limits({1, 1u << 30});
    // Under the limits {1, 1 GiB} one of the two idle images is released, leaving 512 held bytes.
    EXPECT_EQ(pool().stats().held_bytes, bytes);
}

// Three channels, a uint32 format and a null queue are each still refused with memory_exception,
// pool or not.
TEST_F(TexturePoolTest, RefusedDescriptionsStillFailAsBefore) {
    TextureDesc desc = desc_2d(8, 4);
    desc.channels = 3;
    EXPECT_THROW(TextureHolder::Make(queue(), desc), texture::memory_exception);
    desc = desc_2d(8, 4, TextureDesc::PixelFormat::uint32);
    EXPECT_THROW(TextureHolder::Make(queue(), desc), texture::memory_exception);
    EXPECT_THROW(TextureHolder::Make(nullptr, desc_2d(8, 4)), texture::memory_exception);
}

} // namespace
} // namespace korvell
