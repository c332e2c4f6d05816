// Frames on a machine of several OpenCL devices, each with little memory: which device a frame
// without a host queue runs on, what a frame whose texture does not fit (or whose command finds
// no memory) tells the host, and that the last instance to go lets the memory kept idle go.
//
// PoCL reads its environment once, when the OpenCL platform is first used, so this program sets it
// before main: three CPU devices, each capped at 1 GiB (256 MiB for one allocation).
#include "framework/look/grain_texture_cache.h"
#include "gpu/opencl/EnqueueCheck.h"
#include "gpu/runtime/Command.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "gpu/textures/BufferPool.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/transfer/StagingBuffers.h"
#include "ofx/plugin/Interaction.h"
#include "tests/ofx/plugin/LinkedPluginHost.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvell::test {
namespace {

const bool device_environment = [] {
    ::setenv("POCL_DEVICES", "pthread pthread pthread", 1);
    ::setenv("POCL_MEMORY_LIMIT", "1", 1);
    return true;
}();

using ofx::host::Frame;
using ofx::host::RenderRequest;
using ofx::host::RenderResult;

constexpr int device_count = 3;

/// The OpenCL ids of the devices frames take in turn, in the plug-in's order.
std::vector<const void*> turn_devices() {
    std::vector<const void*> ids;
    for (const void* device : gpu_device_cache_instance().get_device_list(2)) ids.push_back(get_device_id(device));
    return ids;
}

bool is_untouched(float value) {
    float fill;
    std::memset(&fill, 0xAB, sizeof fill);
    return std::memcmp(&value, &fill, sizeof value) == 0;
}

bool same_pixels(const Frame& a, const Frame& b) { return a.pixels == b.pixels; }

/// Whether frames left idle textures on `queue`; they are released on the way.
bool textures_left_on(const void* queue) {
    auto& pool = texture_pool_instance();
    const std::size_t before = pool.stats().idle_count;
    pool.clear_queue(queue);
    return pool.stats().idle_count < before;
}

/// Frames passing through the plug-in linked into this program, which shares the device cache
/// and the texture pool with the test.
class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_environment);
        devices = turn_devices();
        ASSERT_EQ(devices.size(), static_cast<std::size_t>(device_count)) << "PoCL did not make three devices";
        instance = t.instance(source);
        ASSERT_NE(instance, nullptr);
        PluginHost::interaction(*instance).set_enabled_for_testing(false);
        devices_used();
    }
    void TearDown() override { instance.reset(); }

    /// The devices whose cached queue holds textures a frame left behind. A frame takes the first
    /// free queue of its device, which is the one the cache lends here while nothing else runs.
    std::vector<int> devices_used() {
        std::vector<int> used;
        for (int i = 0; i < device_count; ++i) {
            void* queue = gpu_device_cache_instance().get_command_queue(devices[static_cast<std::size_t>(i)]);
            gpu_device_cache_instance().release_command_queue(queue);
            if (textures_left_on(queue)) used.push_back(i);
        }
        return used;
    }

    /// The one device the frame ran on; -1 when it was not exactly one of the cache's.
    int render_on_cache_device(const RenderRequest& request) {
        const RenderResult result = instance->render(request);
        EXPECT_EQ(result.status, kOfxStatOK);
        EXPECT_TRUE(same_pixels(result.output, source));
        const std::vector<int> used = devices_used();
        return used.size() == 1 ? used.front() : -1;
    }

    Frame source = position_frame(32, 24);
    LinkedPluginHost t;
    std::vector<const void*> devices;
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(Devices, FramesWithoutAHostQueueTakeTheDevicesInTurn) {
    // Host memory: the host lends no queue.
    std::vector<int> order;
    for (int frame = 0; frame < device_count + 1; ++frame) order.push_back(render_on_cache_device({}));
    ASSERT_NE(order.front(), -1);
    // A process starts at the first device; other tests of this program may have moved the turn on.
    for (int frame = 0; frame < device_count + 1; ++frame)
        EXPECT_EQ(order[static_cast<std::size_t>(frame)], (order.front() + frame) % device_count) << "frame " << frame;
}

TEST_F(Devices, AHostQueueLeavesTheDeviceCacheAlone) {
    ofx::host::OpenCLDevice* host_device = t.host().opencl();
    if (!host_device) GTEST_SKIP() << "no OpenCL device";
    const int before = render_on_cache_device({});
    ASSERT_NE(before, -1);

    RenderRequest lent;
    lent.memory = RenderRequest::Memory::opencl;
    const RenderResult result = instance->render(lent);
    EXPECT_EQ(result.status, kOfxStatOK);
    EXPECT_TRUE(same_pixels(result.output, source));
    EXPECT_TRUE(devices_used().empty()) << "the frame ran on a queue of the device cache";
    EXPECT_TRUE(textures_left_on(host_device->queue())) << "the frame did not run on the host's queue";

    // The host's frame took no turn.
    EXPECT_EQ(render_on_cache_device({}), (before + 1) % device_count);
}

TEST(TextureMemory, FramesOverTheCapFailWithOneWarning) {
    ASSERT_TRUE(device_environment);
    for (const void* id : turn_devices()) {
        cl_ulong cap = 0;
        clGetDeviceInfo(static_cast<cl_device_id>(const_cast<void*>(id)), CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof cap,
                        &cap, nullptr);
        ASSERT_EQ(cap, cl_ulong{256} << 20) << "PoCL did not cap the device's allocations";
    }
    // A fresh copy of the module: nobody has been warned yet. The smallest frame whose texture is
    // over the cap in either storage: 4097 x 4096 pixels of 16 bytes, 256 MiB and 64 KiB.
    static constexpr int width = 4097, height = 4096;
    PluginHost t(KORVELL_PLUGIN_MODULE, "KorvellVarmontBreathOpenCL_x86_64_v7");
    auto instance = t.instance(Frame(1, 1));
    ASSERT_NE(instance, nullptr);
    // Two frames rendered at once, their host work started together, so that their render
    // actions (one at a time, as the plug-in's thread safety asks) come close together.
    std::barrier both_fetched(2);
    instance->set_source(
        [&](double) {
            both_fetched.arrive_and_wait();
            return Frame(width, height);
        },
        width, height);
    std::mutex action_lock;
    RenderResult results[2];
    {
        std::vector<std::thread> threads;
        for (RenderResult& result : results)
            threads.emplace_back([&instance, &action_lock, out = &result] {
                RenderRequest request;
                request.action_lock = &action_lock;
                *out = instance->render(request);
            });
        for (auto& thread : threads) thread.join();
    }
    for (const RenderResult& result : results) {
        EXPECT_EQ(result.status, kOfxStatErrMemory);
        EXPECT_EQ(result.images_unreleased, 0);
        std::size_t written = 0;
        for (float v : result.output.pixels) written += is_untouched(v) ? 0 : 1;
        EXPECT_EQ(written, 0u);
    }

    // Each failure lies inside its render action, and the actions came one after the other.
    const auto end = [](const RenderResult& r) {
        return r.plugin_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(r.plugin_seconds));
    };
    const bool first_is_0 = results[0].plugin_start < results[1].plugin_start;
    const RenderResult& earlier = results[first_is_0 ? 0 : 1];
    const RenderResult& later = results[first_is_0 ? 1 : 0];
    const auto most_apart = end(later) - earlier.plugin_start;
    const auto least_apart = later.plugin_start - end(earlier);
    int warnings = 0, errors = 0;
    for (const auto& m : t.host().messages()) {
        if (m.type == "OfxMessageWarning") ++warnings;
        if (m.type == "OfxMessageError") {
            ++errors;
            EXPECT_EQ(m.text, "std::bad_alloc");
        }
    }
    // The warning time is kept in whole seconds: failures less than five seconds apart warn once,
    // failures more than seven seconds apart (a machine too loaded to keep them closer) twice.
    if (most_apart < std::chrono::seconds(5)) {
        EXPECT_EQ(warnings, 1);
    } else if (least_apart > std::chrono::seconds(7)) {
        EXPECT_EQ(warnings, 2);
    } else {
        EXPECT_GE(warnings, 1);
        EXPECT_LE(warnings, 2);
    }
    EXPECT_EQ(errors, 2);
}

/// A queue of the device cache's first device, given back when the lease goes.
std::shared_ptr<void> cache_queue() {
    auto& cache = gpu_device_cache_instance();
    void* queue = cache.get_command_queue(turn_devices().front());
    return std::shared_ptr<void>(queue, [](void* q) { gpu_device_cache_instance().release_command_queue(q); });
}

int count_messages(LinkedPluginHost& t, const std::string& type) {
    int count = 0;
    for (const auto& m : t.host().messages()) count += m.type == type ? 1 : 0;
    return count;
}

TEST(TextureMemory, AFilmCommandThatFindsNoDeviceMemoryFailsTheFrameAsOutOfMemory) {
    ASSERT_TRUE(device_environment);
    const Frame source = position_frame(32, 24);
    LinkedPluginHost t;
    auto instance = t.instance(source);
    ASSERT_NE(instance, nullptr);
    const RenderResult look = instance->render({});
    ASSERT_EQ(look.status, kOfxStatOK);
    ASSERT_FALSE(same_pixels(look.output, source));

    struct row {
        const char* name;
        cl_int status;
        OfxStatus expected;
        int warnings;        ///< texture-memory warnings sent
        bool idle_released;  ///< the idle memory of every pool went
        bool output_written; ///< the source went through unprocessed
    };
    // The memory row comes last: warnings go out at most every six seconds.
    const row rows[] = {{"other failure", CL_INVALID_VALUE, kOfxStatOK, 0, false, true},
                        {"device out of memory", CL_MEM_OBJECT_ALLOCATION_FAILURE, kOfxStatErrMemory, 1, true, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Idle memory of every pool that the frame itself never takes.
        const auto queue = cache_queue();
        TextureDesc big;
        big.width = big.height = 1024;
        const std::uint64_t big_bytes = 1024 * 1024 * 16;
        TextureHolder::Make(queue.get(), big);
        buffer_pool_instance().make(queue.get(), 4096);
        staging_buffer(queue.get(), 4096);
        ASSERT_GE(texture_pool_instance().stats().idle_bytes, big_bytes);

        // The film's first command reports the status.
        PluginHost::interaction(*instance).set_film_failure_for_testing(
            [status = r.status] { opencl::inject_enqueue_status_for_testing(status); });
        const int warnings = count_messages(t, "OfxMessageWarning");
        const RenderResult result = instance->render({});
        opencl::inject_enqueue_status_for_testing(CL_SUCCESS);
        EXPECT_EQ(result.status, r.expected);
        EXPECT_EQ(count_messages(t, "OfxMessageWarning") - warnings, r.warnings);
        if (r.output_written) EXPECT_TRUE(same_pixels(result.output, source));
        else EXPECT_FALSE(same_pixels(result.output, source));
        // The frame's own small textures come back idle after the failure; the big one stays gone.
        EXPECT_EQ(texture_pool_instance().stats().idle_bytes < big_bytes, r.idle_released);
        EXPECT_EQ(buffer_pool_instance().stats().idle_count == 0, r.idle_released);
        EXPECT_EQ(staging_buffer_stats().idle_count == 0, r.idle_released);
    }
}

TEST(TextureMemory, AThumbnailCopyThatFindsNoDeviceMemoryFailsAsOutOfMemory) {
    ASSERT_TRUE(device_environment);
    const Frame source = position_frame(200, 180);
    LinkedPluginHost t;
    if (!t.host().opencl()) GTEST_SKIP() << "no OpenCL device";
    auto instance = t.instance(source);
    ASSERT_NE(instance, nullptr);
    // A window of a thumbnail's size in device memory: the source is copied on the host's queue.
    RenderRequest thumbnail;
    thumbnail.memory = RenderRequest::Memory::opencl;
    thumbnail.window = OfxRectI{0, 0, 200, 180};
    opencl::inject_enqueue_status_for_testing(CL_OUT_OF_RESOURCES);
    const RenderResult failed = instance->render(thumbnail);
    opencl::inject_enqueue_status_for_testing(CL_SUCCESS);
    EXPECT_EQ(failed.status, kOfxStatErrMemory);
    EXPECT_EQ(count_messages(t, "OfxMessageWarning"), 1);

    const RenderResult next = instance->render(thumbnail);
    EXPECT_EQ(next.status, kOfxStatOK);
    EXPECT_TRUE(same_pixels(next.output, source));
}

TEST(InstanceLifetime, TheLastInstanceToGoReleasesTheMemoryKeptIdle) {
    ASSERT_TRUE(device_environment);
    LinkedPluginHost t;
    auto first = t.instance(position_frame(32, 24));
    auto second = t.instance(position_frame(32, 24));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->render({}).status, kOfxStatOK);
    ASSERT_EQ(second->render({}).status, kOfxStatOK);
    {
        // What this build's frames do not use: the blur planes and the grain kernels' textures.
        const auto queue = cache_queue();
        buffer_pool_instance().make(queue.get(), 4096);
        staging_buffer(queue.get(), 4096);
        TextureDesc grain_field;
        grain_field.width = 64;
        grain_field.height = 32;
        grain_texture_cache_instance().acquire(Command(queue.get(), false), grain_field);
    }
    const auto kept = [] {
        return std::vector<bool>{texture_pool_instance().stats().idle_count > 0,
                                 buffer_pool_instance().stats().idle_count > 0,
                                 staging_buffer_stats().idle_count > 0, grain_texture_cache_instance().size() > 0};
    };
    ASSERT_EQ(kept(), std::vector<bool>(4, true)) << "frames keep textures, planes, staging and grain fields";

    first.reset();
    EXPECT_EQ(kept(), std::vector<bool>(4, true)) << "the other instance renders on";
    second.reset();
    EXPECT_EQ(kept(), std::vector<bool>(4, false));
    EXPECT_EQ(texture_pool_instance().stats().idle_bytes, 0u);
}

} // namespace
} // namespace korvell::test
