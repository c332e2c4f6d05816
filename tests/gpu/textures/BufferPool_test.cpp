// The scratch-buffer pool: a released buffer serves the next request of its length on its queue
// and nothing else; bounded.
#include "gpu/textures/BufferPool.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvell {
namespace {

class BufferPoolTest : public test::GpuTest {
protected:
    // The pool is a process-wide instance. So each test clears its idle buffers, restores the
    // default limits and snapshots the stats, and allocations() then counts only this test's
    // allocations.
    void SetUp() override {
        GpuTest::SetUp();
        pool().clear();
        pool().set_limits({});
        before_ = pool().stats();
    }
    // Restores the default limits so a test that narrows them does not affect later tests.
    void TearDown() override { pool().set_limits({}); }
    static buffer_pool& pool() { return buffer_pool_instance(); }
    std::uint64_t allocations() const { return pool().stats().allocations - before_.allocations; }

    ResourcePoolStats before_;
};

TEST_F(BufferPoolTest, AReleasedBufferServesTheNextRequestOfItsLengthOnItsQueue) {
    auto first = pool().make(queue(), 4096);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_length(), 4096u);
    const void* memory = first->get_memory();
    const auto held = pool().make(queue(), 4096);
    EXPECT_NE(held->get_memory(), memory) << "a held buffer is never handed out twice";
    first.reset();
    // The result of make is a temporary, so the buffer goes idle again at the end of this
    // statement. Two buffers have been allocated so far.
    EXPECT_EQ(pool().make(queue(), 4096)->get_memory(), memory);
    EXPECT_EQ(allocations(), 2u);

    // A length of 4100, and below a different queue, each force a new allocation, bringing the
    // count to 4.
    EXPECT_NE(pool().make(queue(), 4100)->get_memory(), memory) << "another length";
    auto& devices = gpu_device_cache_instance();
    void* other = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(pool().make(other, 4096)->get_memory(), memory) << "another queue's work could overlap";
    // Drops the idle buffers tied to the borrowed queue before handing that queue back to the
    // device cache.
    pool().clear_queue(other);
    devices.release_command_queue(other);
    EXPECT_EQ(allocations(), 4u);
}

TEST_F(BufferPoolTest, KeepsAtMostItsLimits) {
    pool().set_limits({2, 10000});
    std::vector<std::shared_ptr<MemoryHolder>> held;
    // Four 4096-byte buffers come back together. The count limit of 2 keeps two, 8192 bytes, under
    // the 10000-byte limit.
    for (int i = 0; i < 4; ++i) held.push_back(pool().make(queue(), 4096));
    held.clear();
    EXPECT_EQ(pool().stats().idle_count, 2u);
    EXPECT_EQ(pool().stats().idle_bytes, 8192u);
    pool().clear();
    EXPECT_EQ(pool().stats().idle_count, 0u);
}

} // namespace
} // namespace korvell
