/*
 * Tests the OpenCL device helpers and the device cache that lends command queues. The free tests
 * check how a device type maps to a kind number, the id of a null handle, and that enumeration
 * fills each device's fields. The fixture tests use a fresh gpu_device_cache to list devices by
 * kind and to borrow and return queues. These include growth past sixteen queues on one context
 * and use from several threads.
 */
#include "gpu/runtime/gpu_device_cache.h"

#include "gpu/opencl/ClHelper.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using opencl::clHelper::Device;

TEST(DeviceKind, FromOpenCLDeviceType) {
    struct kind_case {
        const char* name;
        cl_device_type type;
        int kind;
    };
    const kind_case cases[] = {
        {"cpu", CL_DEVICE_TYPE_CPU, 4},
        {"gpu", CL_DEVICE_TYPE_GPU, 2},
        {"accelerator", CL_DEVICE_TYPE_ACCELERATOR, 8},
        {"several bits", CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU, 8},
        {"failed type query", 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opencl::clHelper::device_kind_of_type(c.type), c.kind);
    }
    EXPECT_EQ(opencl::clHelper::device_kind_of(nullptr), 8);
}

TEST(DeviceId, OfNullHandleHasAllBitsSet) {
    // A null handle yields the id with all bits set, so it cannot equal a real handle's id.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(get_device_id(nullptr)), UINTPTR_MAX);
}

TEST(DeviceEnumeration, ReadsEveryDevice) {
    const auto devices = opencl::clHelper::all_devices();
    ASSERT_FALSE(devices.empty());
    for (const auto& device : devices) {
        SCOPED_TRACE(device->name);
        EXPECT_NE(device->clDeviceID, nullptr);
        EXPECT_FALSE(device->name.empty());
        EXPECT_GT(device->maxWorkGroupSize, 0);
        cl_uint mhz = 0;
        ASSERT_EQ(clGetDeviceInfo(device->clDeviceID, CL_DEVICE_MAX_CLOCK_FREQUENCY, sizeof(mhz), &mhz, nullptr),
                  CL_SUCCESS);
        // The stored frequency is the queried MHz value times 1048576, so 1000 MHz is stored as
        // 1048576000.
        EXPECT_EQ(device->maxClockFrequency, static_cast<double>(mhz) * 1048576.0);
    }
    // Platform indexes run from 0 to count − 1, so asking for index count throws.
    EXPECT_THROW(opencl::clHelper::platform(opencl::clHelper::platform_count()), std::runtime_error);
}

/// A cache of its own, so that lending here does not disturb other tests.
class DeviceCacheTest : public ::testing::Test {
protected:
    gpu_device_cache cache;
    // Devices read directly from OpenCL, to compare against what the cache reports.
    std::vector<std::shared_ptr<Device>> devices = opencl::clHelper::all_devices();
};

TEST_F(DeviceCacheTest, ListsDevicesByKindAndFallsBackWhenThereIsNoGpu) {
    const auto all = cache.get_default_device_list();
    ASSERT_EQ(all.size(), devices.size());
    bool has_gpu = false;
    bool has_other = false;
    for (const void* handle : all) {
        const int kind = opencl::clHelper::device_kind_of(static_cast<const Device*>(handle));
        has_gpu |= kind == 2;
        has_other |= kind == 8;
    }
    const auto gpus = cache.get_device_list(2);
    if (has_gpu) {
        for (const void* handle : gpus) EXPECT_EQ(opencl::clHelper::device_kind_of(static_cast<const Device*>(handle)), 2);
    } else {
        // Without a GPU, asking for kind 2 returns the whole default list unchanged.
        EXPECT_EQ(gpus, all) << "asking for GPUs on a machine without one gives every device";
    }
    if (!has_other) {
        // Kind 8 gets no such fallback: with no device of that kind the list is empty.
        EXPECT_TRUE(cache.get_device_list(8).empty());
    }
}

TEST_F(DeviceCacheTest, SeventeenthQueueGrowsThePoolWithANewContext) {
    const void* device = get_device_id(cache.get_default_device_list().front());
    std::vector<void*> lent;
    // Sixteen queues borrowed and not returned are all distinct and share one OpenCL context.
    for (int i = 0; i < 16; ++i) lent.push_back(cache.get_command_queue(device));
    EXPECT_EQ(std::set<void*>(lent.begin(), lent.end()).size(), 16u);
    const auto context_of = [](void* queue) {
        cl_context context = nullptr;
        clGetCommandQueueInfo(static_cast<cl_command_queue>(queue), CL_QUEUE_CONTEXT, sizeof(context), &context,
                              nullptr);
        return context;
    };
    for (void* queue : lent) EXPECT_EQ(context_of(queue), context_of(lent.front()));

    // The seventeenth borrow finds no free queue, so the cache adds queues on a new context rather
    // than lend one twice. The default device stays the same.
    void* seventeenth = cache.get_command_queue(device);
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(std::count(lent.begin(), lent.end(), seventeenth), 0);
    EXPECT_NE(context_of(seventeenth), context_of(lent.front()));
    EXPECT_EQ(get_device_id(cache.get_default_device()), device);

    // A returned queue is lent again before the new pool's others.
    EXPECT_TRUE(cache.release_command_queue(lent[3]));
    EXPECT_EQ(cache.get_command_queue(device), lent[3]);
}

TEST_F(DeviceCacheTest, ReleaseAndUnknownIds) {
    const void* device = get_device_id(cache.get_default_device_list().front());
    void* queue = cache.get_command_queue(device);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(get_device_id(cache.get_device(device)), device);
    EXPECT_TRUE(cache.release_command_queue(queue));
    // Releasing a queue that is already free still returns true, and the queue is lent only once
    // afterwards.
    EXPECT_TRUE(cache.release_command_queue(queue)) << "releasing a free queue again still finds it";
    EXPECT_EQ(cache.get_command_queue(device), queue) << "and leaves it free";

    int not_a_queue = 0;
    // Pointers the cache never lent, and null, are refused with false; an unknown device id yields
    // null from both lookups.
    EXPECT_FALSE(cache.release_command_queue(&not_a_queue));
    EXPECT_FALSE(cache.release_command_queue(nullptr));
    EXPECT_EQ(cache.get_command_queue(&not_a_queue), nullptr);
    EXPECT_EQ(cache.get_device(&not_a_queue), nullptr);
    EXPECT_NE(cache.get_default_command_queue(), nullptr);
}

TEST_F(DeviceCacheTest, ConcurrentBorrowersNeverShareAQueue) {
    const void* device = get_device_id(cache.get_default_device_list().front());
    std::mutex held_mutex;
    std::set<void*> held;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Eight threads each borrow and return a queue 200 times. A queue already in held means
        // two threads had it at once, and a failed release also counts in shared.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                void* queue = cache.get_command_queue(device);
                {
                    const std::lock_guard lock(held_mutex);
                    if (!held.insert(queue).second) ++shared;
                }
                {
                    const std::lock_guard lock(held_mutex);
                    held.erase(queue);
                }
                if (!cache.release_command_queue(queue)) ++shared;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.load(), 0);
}

} // namespace
} // namespace korvell
