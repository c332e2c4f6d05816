/*
 * Exercises a pool that lends resources by key and takes them back when the last shared_ptr goes,
 * keeping them idle within count and byte limits. The fixture's take helper calls acquire with a
 * factory that builds a resource counted in alive. So alive tells how many resources exist, lent
 * or idle. The reused flag tells whether acquire served an idle resource instead of calling the
 * factory. Tests check the pool's stats after each step: requests, reuses, allocations, bytes,
 * idle totals, evictions and discards.
 */
#include "gpu/runtime/ResourcePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvell {
namespace {

// Pool key; the defaulted == compares all three members, so keys that differ in any one member are
// distinct.
struct key {
    int queue;
    int width;
    int format;
    bool operator==(const key&) const = default;
};

/// A resource that counts how many of its kind are alive.
struct resource {
    // Increments the shared counter on construction and decrements it on destruction, so alive
    // counts resources not yet destroyed.
    explicit resource(std::atomic<int>& alive, int id) : alive(alive), id(id) { ++alive; }
    ~resource() { --alive; }
    std::atomic<int>& alive;
    int id;
    // A test sets this just before hand-back, so that the pool's acceptance predicate turns the
    // resource away.
    bool refuse = false;
};

class ResourcePoolTest : public ::testing::Test {
protected:
    using pool_type = ResourcePool<key, resource>;

    std::shared_ptr<resource> take(pool_type& pool, key k, std::uint64_t bytes, bool* reused = nullptr) {
        // acquire returns the resource with a flag telling whether it came from the idle set; the
        // factory runs only when no idle resource matched.
        auto [r, was_idle] = pool.acquire(k, bytes, [&] { return std::make_unique<resource>(alive, next_id++); });
        if (reused) *reused = was_idle;
        return r;
    }

    std::atomic<int> alive{0};
    int next_id = 0;
};

TEST_F(ResourcePoolTest, AResourceHandedBackServesTheNextRequestOfAnEqualKeyOnly) {
    pool_type pool;
    bool reused = true;
    auto first = take(pool, {1, 64, 0}, 100, &reused);
    EXPECT_FALSE(reused);
    const int id = first->id;
    first.reset();
    // After reset the resource still exists: handing it back parked it idle rather than destroying
    // it.
    EXPECT_EQ(alive, 1);

    struct row {
        const char* name;
        key k;
    };
    // Keys that differ in one member only never share.
    for (const row& r : {row{"other queue", {2, 64, 0}}, row{"other width", {1, 65, 0}}, row{"other format", {1, 64, 1}}}) {
        SCOPED_TRACE(r.name);
        auto other = take(pool, r.k, 100, &reused);
        EXPECT_FALSE(reused);
        EXPECT_NE(other->id, id);
    }
    auto again = take(pool, {1, 64, 0}, 100, &reused);
    EXPECT_TRUE(reused);
    EXPECT_EQ(again->id, id);

    // Five requests of 100 bytes were made: the first, three with other keys and the repeat. Only
    // the repeat was served idle, so 500 bytes were requested and 400 allocated.
    const auto stats = pool.stats();
    EXPECT_EQ(stats.requests, 5u);
    EXPECT_EQ(stats.reuses, 1u);
    EXPECT_EQ(stats.allocations, 4u);
    EXPECT_EQ(stats.bytes_requested, 500u);
    EXPECT_EQ(stats.bytes_allocated, 400u);
}

TEST_F(ResourcePoolTest, IdleResourcesStayWithinTheLimitsReleasingTheOldestFirst) {
    struct row {
        const char* name;
        ResourcePoolLimits limits;
        std::vector<int> kept; // widths still idle after handing back widths 1, 2, 3 in that order
    };
    // Each row hands back three 100-byte resources. With {10, 250}, 300 idle bytes exceed 250, so
    // width 1, the oldest, goes and 200 bytes remain. With a count of 0 nothing stays idle.
    for (const row& r : {row{"two by count", {2, 1000}, {2, 3}}, row{"two by bytes", {10, 250}, {2, 3}},
                         row{"none", {0, 1000}, {}}, row{"all", {10, 1000}, {1, 2, 3}}}) {
        SCOPED_TRACE(r.name);
        pool_type pool(r.limits);
        {
            std::vector<std::shared_ptr<resource>> held;
            for (int w = 1; w <= 3; ++w) held.push_back(take(pool, {0, w, 0}, 100));
            for (auto& h : held) h.reset();
        }
        const auto stats = pool.stats();
        EXPECT_EQ(stats.idle_count, r.kept.size());
        EXPECT_EQ(stats.idle_bytes, 100 * r.kept.size());
        EXPECT_EQ(stats.held_bytes, stats.idle_bytes);
        // The peak counts all three resources lent at once, 300 bytes, whatever was kept
        // afterwards.
        EXPECT_EQ(stats.peak_held_bytes, 300u);
        EXPECT_EQ(alive, static_cast<int>(r.kept.size()));
        std::vector<std::shared_ptr<resource>> taken; // held, so that none comes back meanwhile
        for (int w = 1; w <= 3; ++w) {
            bool reused = false;
            taken.push_back(take(pool, {0, w, 0}, 100, &reused));
            // A width is reused only if it survived the limits above.
            const bool expected = std::find(r.kept.begin(), r.kept.end(), w) != r.kept.end();
            EXPECT_EQ(reused, expected) << "width " << w;
        }
    }
}

TEST_F(ResourcePoolTest, LoweringTheLimitsReleasesIdleResourcesAtOnce) {
    pool_type pool;
    // Each result is dropped at the end of its statement, so four resources sit idle under the
    // default limits.
    for (int w = 1; w <= 4; ++w) take(pool, {0, w, 0}, 10);
    EXPECT_EQ(alive, 4);
    // Lowering the limits to one idle resource evicts three at once, without waiting for another
    // hand-back.
    pool.set_limits({1, 1000});
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(pool.stats().evictions, 3u);
    pool.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(pool.stats().held_bytes, 0u);
}

TEST_F(ResourcePoolTest, TheLowestIdleBoundHoldsWhateverTheLimitsSay) {
    pool_type pool({10, 1000});
    for (int w = 1; w <= 3; ++w) take(pool, {0, w, 0}, 100);
    EXPECT_EQ(pool.stats().idle_bytes, 300u);

    // A bound of 250 over 300 idle bytes evicts one 100-byte resource, the oldest, width 1. That
    // is why the next request for width 1 allocates.
    pool.bound_idle_bytes(250);
    EXPECT_EQ(pool.stats().idle_bytes, 200u);
    EXPECT_EQ(alive, 2);
    bool reused = true;
    take(pool, {0, 1, 0}, 100, &reused);
    EXPECT_FALSE(reused) << "the oldest went first";

    struct row {
        const char* name;
        ResourcePoolLimits set; // limits set after a bound of 250 and a later bound of 500
        std::uint64_t in_force;
    };
    // After the bound of 250, a later bound of 500 does not raise it. Higher limits leave 250 in
    // force, while a lower byte limit of 150 takes over. The count limit stays 10 either way.
    for (const row& r : {row{"higher limits", {10, 1000}, 250}, row{"lower limits", {10, 150}, 150}}) {
        SCOPED_TRACE(r.name);
        pool.bound_idle_bytes(500);
        pool.set_limits(r.set);
        EXPECT_EQ(pool.limits().max_idle_bytes, r.in_force);
        EXPECT_EQ(pool.limits().max_idle_count, 10u);
        {
            std::vector<std::shared_ptr<resource>> held;
            for (int w = 1; w <= 4; ++w) held.push_back(take(pool, {0, w, 0}, 100));
        }
        // Four 100-byte resources come back together, and the pool keeps as many whole ones as
        // fit: 200 bytes under 250, and 100 under 150.
        EXPECT_LE(pool.stats().idle_bytes, r.in_force);
        EXPECT_GT(pool.stats().idle_bytes + 100, r.in_force);
    }
    // One resource larger than the bound is released as it comes back.
    const auto evictions = pool.stats().evictions;
    // The byte bound is now 150, so a 200-byte resource cannot be kept and is evicted as it comes
    // back.
    take(pool, {0, 9, 0}, 200);
    EXPECT_EQ(pool.stats().evictions, evictions + 1);
}

TEST_F(ResourcePoolTest, ARefusedResourceIsReleasedAndCounted) {
    // Default limits plus a predicate the pool consults on hand-back; a resource for which it
    // returns false is destroyed and counted as discarded.
    pool_type pool({}, [](const resource& r) { return !r.refuse; });
    auto r = take(pool, {0, 1, 0}, 10);
    r->refuse = true;
    r.reset();
    EXPECT_EQ(alive, 0);
    const auto stats = pool.stats();
    EXPECT_EQ(stats.discarded, 1u);
    EXPECT_EQ(stats.idle_count, 0u);
    EXPECT_EQ(stats.held_bytes, 0u);
}

TEST_F(ResourcePoolTest, ClearIfReleasesOnlyTheSelectedKeys) {
    pool_type pool;
    take(pool, {1, 1, 0}, 10);
    take(pool, {2, 1, 0}, 10);
    take(pool, {1, 2, 0}, 10);
    // Drops each idle resource whose key has queue 1, two of the three; the queue 2 resource stays
    // and serves the next request.
    pool.clear_if([](const key& k) { return k.queue == 1; });
    EXPECT_EQ(alive, 1);
    bool reused = false;
    take(pool, {2, 1, 0}, 10, &reused);
    EXPECT_TRUE(reused);
}

TEST_F(ResourcePoolTest, AFailedMakeKeepsNothingAndAResourceMayOutliveThePool) {
    std::shared_ptr<resource> survivor;
    {
        pool_type pool;
        // The factory throws, and the exception reaches the caller. The request is counted, but
        // nothing is allocated or held.
        EXPECT_THROW(pool.acquire({0, 1, 0}, 10, []() -> std::unique_ptr<resource> { throw std::runtime_error("no"); }),
                     std::runtime_error);
        const auto stats = pool.stats();
        EXPECT_EQ(stats.requests, 1u);
        EXPECT_EQ(stats.allocations, 0u);
        EXPECT_EQ(stats.held_bytes, 0u);
        survivor = take(pool, {0, 1, 0}, 10);
        take(pool, {0, 2, 0}, 10);
        EXPECT_EQ(alive, 2);
    }
    // Destroying the pool destroyed its idle resource, while the lent survivor lives on until its
    // last reference goes.
    EXPECT_EQ(alive, 1); // the idle one went with the pool
    survivor.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(ResourcePoolTest, ThreadsRequestingAndHandingBackKeepTheCountsConsistent) {
    // Four threads make 500 requests each over three widths, with at most four kept idle, handing
    // each resource back at the end of its iteration. Afterwards every request must be a reuse or
    // an allocation, each allocation must have run the factory once, and exactly the idle
    // resources must still be alive.
    pool_type pool({4, 1u << 20});
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                auto [r, reused] = pool.acquire(key{0, (i + t) % 3, 0}, 8, [&] {
                    ++made;
                    return std::make_unique<resource>(alive, 0);
                });
                (void)reused;
                EXPECT_NE(r, nullptr);
            }
        });
    for (auto& thread : threads) thread.join();
    const auto stats = pool.stats();
    EXPECT_EQ(stats.requests, 2000u);
    EXPECT_EQ(stats.reuses + stats.allocations, 2000u);
    EXPECT_EQ(stats.allocations, static_cast<std::uint64_t>(made.load()));
    EXPECT_EQ(static_cast<int>(stats.idle_count), alive.load());
    EXPECT_LE(stats.idle_count, 4u);
    EXPECT_EQ(stats.held_bytes, stats.idle_bytes);
}

} // namespace
} // namespace korvell
