// The pools on a device of 1 GiB: each keeps at most its share of the device's memory idle, frame
// after frame, and what it keeps serves the next frame.
//
// PoCL reads its memory limit once, when the OpenCL platform is first used, so this program sets
// it before main.
#include "gpu/textures/BufferPool.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/transfer/StagingBuffers.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace korvell {
namespace {

const bool small_device = [] {
    ::setenv("POCL_MEMORY_LIMIT", "1", 1);
    return true;
}();

constexpr std::uint64_t device_memory = std::uint64_t{1} << 30;
constexpr std::uint64_t mib = std::uint64_t{1} << 20;

class SmallDevicePools : public test::GpuTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(small_device);
        GpuTest::SetUp();
        cl_device_id device = nullptr;
        cl_ulong memory = 0;
        clGetCommandQueueInfo(static_cast<cl_command_queue>(queue()), CL_QUEUE_DEVICE, sizeof device, &device, nullptr);
        clGetDeviceInfo(device, CL_DEVICE_GLOBAL_MEM_SIZE, sizeof memory, &memory, nullptr);
        ASSERT_EQ(memory, device_memory) << "PoCL did not cap the device's memory";
    }
};

struct pool_case {
    const char* name;
    std::uint64_t share; ///< bytes the pool may keep idle for the device
    std::uint64_t piece; ///< bytes of one resource
    std::function<std::shared_ptr<void>()> make;
    std::function<ResourcePoolStats()> stats;
};

TEST_F(SmallDevicePools, EachPoolKeepsAtMostItsShareIdleFrameAfterFrame) {
    const void* q = queue();
    const pool_case cases[] = {
        {"textures, a quarter", device_memory / 4, 64 * mib,
         [q] { return std::shared_ptr<void>(TextureHolder::Make(q, test::desc_2d(4096, 1024))); },
         [] { return texture_pool_instance().stats(); }},
        {"blur planes, an eighth", device_memory / 8, 16 * mib,
         [q] { return std::shared_ptr<void>(buffer_pool_instance().make(q, 16 * mib)); },
         [] { return buffer_pool_instance().stats(); }},
        {"staging buffers, a sixteenth", device_memory / 16, 16 * mib,
         [q] { return std::shared_ptr<void>(staging_buffer(q, 16 * mib)); }, [] { return staging_buffer_stats(); }},
    };
    for (const pool_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each frame holds half as much again as the share, then lets it all go.
        const std::uint64_t kept = c.share / c.piece;
        const std::uint64_t per_frame = kept + kept / 2;
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            const ResourcePoolStats before = c.stats();
            {
                std::vector<std::shared_ptr<void>> held;
                for (std::uint64_t i = 0; i < per_frame; ++i) held.push_back(c.make());
                EXPECT_EQ(c.stats().held_bytes, per_frame * c.piece);
            }
            const ResourcePoolStats after = c.stats();
            EXPECT_EQ(after.idle_bytes, c.share);
            EXPECT_EQ(after.reuses - before.reuses, frame == 0 ? 0 : kept) << "the share serves the next frame";
        }
    }
    EXPECT_EQ(texture_pool_instance().limits().max_idle_bytes, device_memory / 4);
    EXPECT_EQ(buffer_pool_instance().limits().max_idle_bytes, device_memory / 8);
}

} // namespace
} // namespace korvell
