/*
 * Tests print_lut_cache, which hands out per-queue LUT textures that a caller-given bake function
 * fills from an identity texture. Identical settings on one queue bake once and share a texture,
 * while any differing field bakes anew, with -0 told apart from 0 and NaN matching NaN. At most
 * max_luts_per_queue LUTs stay per queue, and the oldest one nobody holds is refilled. A throwing
 * bake stores nothing, and identities are kept for at most max_queues queues. recording_bake
 * stands in for the real bake so that fills can be counted.
 */
#include "framework/look/print_lut_cache.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/opencl/ClHelper.h"
#include "gpu/opencl/Handle.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;

/// Records the textures it is asked to fill; writes nothing.
struct recording_bake {
    // Raw pointers of every target in call order, only ever compared to tell which texture a bake
    // filled.
    std::vector<TextureHolder*> targets;
    print_lut_cache::bake_function function() {
        // The bake must receive a real identity that is not the texture it is asked to fill.
        return [this](const std::shared_ptr<TextureHolder>& identity, const std::shared_ptr<TextureHolder>& target) {
            EXPECT_NE(identity, nullptr);
            EXPECT_NE(identity, target);
            targets.push_back(target.get());
        };
    }
};

print_lut_cache::settings with_exposure(float exposure) {
    print_lut_cache::settings s;
    s.exposure = exposure;
    return s;
}

/// A context of its own on the first device with `count` queues; the test owns them.
struct PrivateQueues {
    // A context of its own with the first OpenCL device, and count queues on it; the handles
    // release them when the struct goes out of scope, and the cache sees each queue as unrelated
    // to the test's queue.
    explicit PrivateQueues(std::size_t count) {
        const cl_device_id device = opencl::clHelper::all_devices().front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        context = opencl::context_handle(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status));
        for (std::size_t i = 0; i < count; ++i)
            queues.emplace_back(clCreateCommandQueue(context.get(), device, 0, &status));
    }
    opencl::context_handle context;
    std::vector<opencl::queue_handle> queues;
};

class PrintLutCacheTest : public GpuTest {};

TEST_F(PrintLutCacheTest, SameSettingsOnAQueueBakeOnce) {
    print_lut_cache cache;
    recording_bake bake;
    const auto first = cache.get_print_lut(queue(), with_exposure(1.0f), bake.function());
    const auto again = cache.get_print_lut(queue(), with_exposure(1.0f), bake.function());
    EXPECT_EQ(first, again);
    EXPECT_EQ(bake.targets.size(), 1u);
    // The LUT is a cube of lut_size in width and in depth.
    EXPECT_EQ(first->get_width(), print_lut_cache::lut_size);
    EXPECT_EQ(first->get_depth(), print_lut_cache::lut_size);

    struct other_case {
        const char* name;
        print_lut_cache::settings settings;
    };
    auto emulation = with_exposure(1.0f);
    emulation.print_film_emulation = 1;
    auto model = with_exposure(1.0f);
    model.model = 100;
    auto library = with_exposure(1.0f);
    library.library_path = "/elsewhere/kernels.cl";
    auto negative_zero = with_exposure(1.0f);
    // Although -0.0f == 0.0f holds in float comparison, this case expects a bake of its own.
    negative_zero.color_density = -0.0f;
    const other_case cases[] = {{"exposure", with_exposure(1.0001f)}, {"emulation", emulation}, {"model", model},
                                {"library", library}, {"-0 is not 0", negative_zero}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache per case, so the first request always bakes and the second bakes only if
        // its settings differ.
        print_lut_cache fresh;
        recording_bake counted;
        const auto a = fresh.get_print_lut(queue(), with_exposure(1.0f), counted.function());
        const auto b = fresh.get_print_lut(queue(), c.settings, counted.function());
        EXPECT_NE(a, b);
        EXPECT_EQ(counted.targets.size(), 2u);
    }
}

// NaN never compares equal to itself as a float, yet two NaN requests share one bake, so the
// lookup cannot rest on float equality.
TEST_F(PrintLutCacheTest, NotANumberSettingsFindTheirOwnLut) {
    print_lut_cache cache;
    recording_bake bake;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto a = cache.get_print_lut(queue(), with_exposure(nan), bake.function());
    const auto b = cache.get_print_lut(queue(), with_exposure(nan), bake.function());
    EXPECT_EQ(a, b);
    EXPECT_EQ(bake.targets.size(), 1u);
}

TEST_F(PrintLutCacheTest, ReusesOnlyTexturesNobodyHolds) {
    print_lut_cache cache;
    recording_bake bake;
    auto a = cache.get_print_lut(queue(), with_exposure(1.0f), bake.function());
    TextureHolder* const a_raw = a.get();
    auto b = cache.get_print_lut(queue(), with_exposure(2.0f), bake.function());
    auto c = cache.get_print_lut(queue(), with_exposure(3.0f), bake.function());
    // After three distinct settings the queue's count already equals max_luts_per_queue.
    EXPECT_EQ(cache.lut_count(queue()), print_lut_cache::max_luts_per_queue);

    // `a` is the oldest but still held: a new texture is made, `a` is never written again.
    const auto d = cache.get_print_lut(queue(), with_exposure(4.0f), bake.function());
    EXPECT_NE(d.get(), a_raw);
    EXPECT_EQ(bake.targets.back(), d.get());
    EXPECT_EQ(cache.lut_count(queue()), print_lut_cache::max_luts_per_queue);
    // a_raw appears once in the targets: it was baked at its first request and never refilled
    // while held.
    EXPECT_EQ(std::count(bake.targets.begin(), bake.targets.end(), a_raw), 1);

    // Released, the oldest (`b`) is filled again for new settings instead of a new texture.
    TextureHolder* const b_raw = b.get();
    // Dropping b and c leaves the cache as the only owner of their textures, so they become
    // reusable.
    b.reset();
    c.reset();
    const auto e = cache.get_print_lut(queue(), with_exposure(5.0f), bake.function());
    EXPECT_EQ(e.get(), b_raw);
    EXPECT_EQ(cache.lut_count(queue()), print_lut_cache::max_luts_per_queue);
    // Settings 2 are gone, settings 3 are kept.
    const std::size_t bakes = bake.targets.size();
    cache.get_print_lut(queue(), with_exposure(3.0f), bake.function());
    EXPECT_EQ(bake.targets.size(), bakes);
    cache.get_print_lut(queue(), with_exposure(2.0f), bake.function());
    EXPECT_EQ(bake.targets.size(), bakes + 1);
}

TEST_F(PrintLutCacheTest, AFailedBakeKeepsNothing) {
    print_lut_cache cache;
    const auto failing = [](const std::shared_ptr<TextureHolder>&, const std::shared_ptr<TextureHolder>&) {
        throw std::runtime_error("enqueue failed");
    };
    // The bake's error reaches the caller and the queue counts no LUT, so the half-made texture is
    // never returned later.
    EXPECT_THROW(cache.get_print_lut(queue(), with_exposure(1.0f), failing), std::runtime_error);
    EXPECT_EQ(cache.lut_count(queue()), 0u);
    recording_bake bake;
    cache.get_print_lut(queue(), with_exposure(1.0f), bake.function());
    EXPECT_EQ(bake.targets.size(), 1u) << "the next request bakes";
}

TEST_F(PrintLutCacheTest, IdentityPerQueueAndContextAndBoundedInQueues) {
    print_lut_cache cache;
    const auto identity = cache.get_identity(queue());
    EXPECT_EQ(cache.get_identity(queue()), identity);
    const auto values = download(identity);
    const std::size_t n = print_lut_cache::lut_size;
    // The node at x = 16, y = 32, z = 64, four floats per node, laid out with x fastest.
    const float* node = &values[((64 * n + 32) * n + 16) * 4];
    EXPECT_EQ(node[0], 0.25f);
    EXPECT_EQ(node[1], 0.5f);
    EXPECT_EQ(node[2], 1.0f);
    EXPECT_EQ(node[3], 1.0f);

    // One private queue more than max_queues, so the cache must drop a queue while they are being
    // asked for.
    PrivateQueues others(print_lut_cache::max_queues + 1);
    std::vector<std::shared_ptr<TextureHolder>> identities;
    for (const auto& other : others.queues) {
        identities.push_back(cache.get_identity(other.get()));
        EXPECT_NE(identities.back(), identity);
        EXPECT_LE(cache.queue_count(), print_lut_cache::max_queues);
    }
    EXPECT_EQ(cache.queue_count(), print_lut_cache::max_queues);
    // The most recent queue is kept; the first one, used longest ago, was dropped and starts over.
    EXPECT_EQ(cache.get_identity(others.queues.back().get()), identities.back());
    // The test's own queue was used longest ago, so it was dropped and receives a fresh identity.
    EXPECT_NE(cache.get_identity(queue()), identity);
}

// Eight threads with one set of settings; the 5 ms sleep keeps the bake running while the others
// arrive, and the count stays at 1 only if they wait for that bake instead of baking too.
TEST_F(PrintLutCacheTest, ConcurrentRequestsForTheSameSettingsBakeOnce) {
    print_lut_cache cache;
    std::atomic<int> bakes{0};
    const auto bake = [&](const std::shared_ptr<TextureHolder>&, const std::shared_ptr<TextureHolder>&) {
        ++bakes;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::vector<std::shared_ptr<TextureHolder>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = cache.get_print_lut(queue(), with_exposure(0.5f), bake); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(bakes.load(), 1);
    for (const auto& result : results) EXPECT_EQ(result, results.front());
}

} // namespace
} // namespace korvell
