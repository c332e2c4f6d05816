#include "gpu/transfer/StagingBuffers.h"

#include "gpu/opencl/MemoryHolder.h"
#include "gpu/opencl/PoolableQueue.h"

namespace korvell {

namespace {

/// The queue pointer stays valid while an entry exists: the buffer keeps a reference to it.
struct staging_key {
    const void* queue = nullptr;
    std::size_t bytes = 0;
    bool operator==(const staging_key&) const = default;
};

using staging_pool = ResourcePool<staging_key, opencl::MemoryHolder>;

/// At most a sixteenth of a device's global memory is kept idle: on a card of 4 GiB still the
/// two UHD float frames a frame stages.
constexpr std::uint64_t device_share = 16;

staging_pool& pool() {
    // Two UHD float frames (2 x 132 MB) and a few smaller ones.
    static staging_pool instance(ResourcePoolLimits{8, std::uint64_t{300} << 20});
    return instance;
}

} // namespace

std::shared_ptr<MemoryHolder> staging_buffer(const void* command_queue, std::size_t bytes) {
    const auto create = [&] {
        // A device's buffers enter the pool only once made: its share is asked for then.
        pool().bound_idle_bytes(opencl::device_memory_share(command_queue, device_share));
        return std::make_unique<opencl::MemoryHolder>(command_queue, nullptr, bytes, 1);
    };
    return pool().acquire({command_queue, bytes}, bytes, create).first;
}

ResourcePoolStats staging_buffer_stats() { return pool().stats(); }

void clear_staging_buffers() { pool().clear(); }

} // namespace korvell
