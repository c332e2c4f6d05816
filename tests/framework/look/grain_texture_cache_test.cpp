// The grain kernels' working textures: re-used per queue and description while nobody holds
// them, never handed to two holders at once, bounded.
#include "framework/look/grain_texture_cache.h"

#include "framework/look/FilmGrainKernel.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace korvell {
namespace {

using test::desc_2d;

class GrainTextureCacheTest : public test::GpuTest {
protected:
    // One command is shared by every acquire on cache_, which uses its default bounds.
    Command command_{queue(), false};
    grain_texture_cache cache_;
};

TEST_F(GrainTextureCacheTest, HandsOutAKeptTextureOnlyWhenNobodyHoldsIt) {
    const auto desc = desc_2d(32, 16, TextureDesc::PixelFormat::float16);
    auto first = cache_.acquire(command_, desc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_desc(), desc);
    // This acquire asks for the same description while the first is still held, so it must get a
    // different texture.
    const auto second = cache_.acquire(command_, desc);
    EXPECT_NE(second, first) << "the first is still held";
    const TextureHolder* kept = first.get();
    first.reset();
    // Once the first holder lets go, that texture is handed out again. The cache then holds two
    // textures, each 32 × 16 × 4 channels × 2 bytes = 4,096 bytes.
    EXPECT_EQ(cache_.acquire(command_, desc).get(), kept) << "the last frame's texture comes back";
    EXPECT_EQ(cache_.size(), 2u);
    EXPECT_EQ(cache_.bytes(), 2u * 32 * 16 * 4 * 2);
}

TEST_F(GrainTextureCacheTest, DescriptionsAndQueuesAreKeptApart) {
    const auto half = desc_2d(32, 16, TextureDesc::PixelFormat::float16);
    const TextureHolder* kept = cache_.acquire(command_, half).get();
    struct other_case {
        const char* name;
        TextureDesc desc;
    };
    // Width, pixel format and memory flags each change the key, so each of these gets a new
    // texture of exactly that description.
    auto wider = half;
    wider.width = 33;
    auto full = half;
    full.pixel_format = TextureDesc::PixelFormat::float32;
    auto flags = half;
    flags.mem_flags = TextureDesc::MemFlags::device_only;
    for (const auto& c : {other_case{"width", wider}, other_case{"format", full}, other_case{"flags", flags}}) {
        SCOPED_TRACE(c.name);
        const auto texture = cache_.acquire(command_, c.desc);
        EXPECT_NE(texture.get(), kept);
        EXPECT_EQ(texture->get_desc(), c.desc);
    }
    auto labelled = half;
    labelled.label = "another label";
    // Only the label differs, so the idle texture is reused.
    EXPECT_EQ(cache_.acquire(command_, labelled).get(), kept) << "the label takes no part";

    auto& devices = gpu_device_cache_instance();
    void* other_queue = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other_queue, nullptr);
    {
        const Command other(other_queue, false);
        EXPECT_NE(cache_.acquire(other, half).get(), kept) << "another queue's work could overlap";
    }
    devices.release_command_queue(other_queue);
}

TEST_F(GrainTextureCacheTest, StoragesAreKeptApart) {
    const auto desc = desc_2d(32, 16, TextureDesc::PixelFormat::float16);
    const TextureHolder* kept[2] = {};
    // kept is indexed by the enum's value, so image and buffer must convert to 0 and 1.
    for (const auto storage : {TextureStorage::image, TextureStorage::buffer}) {
        SCOPED_TRACE(static_cast<int>(storage));
        set_texture_storage_override(storage);
        kept[static_cast<int>(storage)] = cache_.acquire(command_, desc).get();
    }
    EXPECT_NE(kept[0], kept[1]) << "a texture of the other storage is not handed out";
    // Going back to image storage returns the image texture. Clearing the override with nullopt
    // afterwards restores the default for later tests.
    set_texture_storage_override(TextureStorage::image);
    EXPECT_EQ(cache_.acquire(command_, desc).get(), kept[0]);
    set_texture_storage_override(std::nullopt);
    EXPECT_EQ(cache_.size(), 2u);

    // The grain kernel in one storage and then the other, as a process that switches does: its
    // field comes from the process-wide cache.
    constexpr std::size_t width = 24, height = 16;
    State state;
    state.grain_options.canvas_size = {48.0f, 32.0f};
    const std::vector<float> grey(width * height * 4, 0.5f);
    // Image, then buffer, then image again. Processing must not throw after a switch in either
    // direction.
    for (const auto storage : {TextureStorage::image, TextureStorage::buffer, TextureStorage::image}) {
        SCOPED_TRACE(static_cast<int>(storage));
        set_texture_storage_override(storage);
        const auto source = test::upload(queue(), width, height, grey);
        const auto destination = TextureHolder::Make(queue(), desc_2d(width, height));
        FilmGrainKernel grain(queue(), state, source, destination, true, "");
        EXPECT_NO_THROW(grain.process());
    }
    set_texture_storage_override(std::nullopt);
}

TEST_F(GrainTextureCacheTest, KeepsAtMostItsCountAndBytes) {
    // Room for five 4 x 4 float textures (256 bytes each) and 1,300 bytes.
    grain_texture_cache cache(5, 1300);
    const auto small = desc_2d(4, 4);
    std::vector<std::shared_ptr<TextureHolder>> held;
    // All seven are held at once, so each acquire creates a new texture. The cache keeps only five
    // of them.
    for (int i = 0; i < 7; ++i) held.push_back(cache.acquire(command_, small));
    EXPECT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache.bytes(), 5u * 256);
    const std::vector<std::weak_ptr<TextureHolder>> watched(held.begin(), held.end());
    // Once the test lets go, only the two textures the cache dropped are destroyed. The five it
    // still keeps stay alive.
    held.clear();
    for (std::size_t i = 0; i < watched.size(); ++i)
        EXPECT_EQ(watched[i].expired(), i < 2) << "texture " << i << ": the two used longest ago were dropped";

    // 16 × 8 × 16 bytes is 2,048, over the byte bound, yet the texture is kept. Making room for it
    // drops all five small ones.
    const auto large = desc_2d(16, 8); // 2,048 bytes: above the bound, kept alone
    cache.acquire(command_, large);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), grain_texture_cache::bytes_of(large));
    // The 2 × 2 texture takes 64 bytes. Adding it evicts the large one rather than exceeding the
    // bound with both.
    cache.acquire(command_, desc_2d(2, 2));
    EXPECT_EQ(cache.size(), 1u) << "a new one pushed the large one out";
    EXPECT_EQ(cache.bytes(), 64u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST_F(GrainTextureCacheTest, NoTextureIsHeldTwiceAcrossThreads) {
    const auto desc = desc_2d(8, 8);
    std::mutex mutex;
    std::set<const TextureHolder*> held;
    int overlaps = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto texture = cache_.acquire(command_, desc);
                {
                    const std::lock_guard lock(mutex);
                    if (!held.insert(texture.get()).second) ++overlaps;
                }
                std::this_thread::yield();
                // The pointer is erased while the texture is still held: the lock is declared
                // after it, so it is destroyed first. Otherwise another thread could get the same
                // texture before the erase and count a false overlap.
                const std::lock_guard lock(mutex);
                held.erase(texture.get());
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(overlaps, 0);
    // No more textures are kept than threads that can hold one at the same time.
    EXPECT_LE(cache_.size(), 4u) << "at most one texture per thread holding one at once";
}

} // namespace
} // namespace korvell
