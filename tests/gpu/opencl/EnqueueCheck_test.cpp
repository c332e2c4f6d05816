// A device out of memory reported by a command of frame work (as graphics cards report it, at the
// first command that touches new memory) takes the texture-memory path: texture::memory_exception,
// with every pool's idle memory released. Other failures stay plain errors and release nothing.
#include "gpu/opencl/EnqueueCheck.h"

#include "gpu/opencl/FrameCopy.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/BufferPool.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureMemoryException.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/transfer/QueueForMemory.h"
#include "gpu/transfer/StagingBuffers.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::position_pixels;

class EnqueueCheck : public test::GpuTest {
protected:
    void TearDown() override { opencl::inject_enqueue_status_for_testing(CL_SUCCESS); }

    /// One idle resource in each pool.
    void fill_pools() {
        TextureHolder::Make(queue(), desc_2d(8, 4));
        buffer_pool_instance().make(queue(), 4096);
        staging_buffer(queue(), 4096);
    }
    static std::vector<std::size_t> idle_counts() {
        return {texture_pool_instance().stats().idle_count, buffer_pool_instance().stats().idle_count,
                staging_buffer_stats().idle_count};
    }
};

TEST_F(EnqueueCheck, OutOfMemoryFromACommandTakesTheTextureMemoryPath) {
    const auto pixels = position_pixels(8, 4);
    const auto source = test::upload(queue(), 8, 4, pixels);
    const auto destination = TextureHolder::Make(queue(), desc_2d(8, 4));
    FrameRows rows;
    rows.data = pixels.data();
    struct command {
        const char* name;
        std::function<void()> run;
    };
    const command commands[] = {
        {"kernel", [&] { PassKernel(queue(), source, destination, false, "").process(); }},
        {"frame rows", [&] { opencl::write_texture_rows(queue(), *destination, {0, 0, 8, 4}, rows); }},
        {"finish", [&] { finish_queue(queue()); }},
    };
    struct status_case {
        const char* name;
        cl_int status;
        bool out_of_memory;
    };
    const status_case statuses[] = {{"allocation failure", CL_MEM_OBJECT_ALLOCATION_FAILURE, true},
                                    {"out of resources", CL_OUT_OF_RESOURCES, true},
                                    {"invalid value", CL_INVALID_VALUE, false}};
    for (const command& c : commands)
        for (const status_case& s : statuses) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.name);
            fill_pools();
            ASSERT_EQ(idle_counts(), (std::vector<std::size_t>{1, 1, 1}));
            opencl::inject_enqueue_status_for_testing(s.status);
            if (s.out_of_memory) {
                EXPECT_THROW(c.run(), texture::memory_exception);
                EXPECT_EQ(idle_counts(), (std::vector<std::size_t>{0, 0, 0})) << "idle memory released";
            } else {
                EXPECT_THROW(c.run(), std::runtime_error);
                EXPECT_EQ(idle_counts(), (std::vector<std::size_t>{1, 1, 1}));
            }
            // The status was the one command's: the next runs.
            EXPECT_NO_THROW(c.run());
        }
    EXPECT_EQ(download(destination), pixels);
}

} // namespace
} // namespace korvell
