#include "gpu/textures/BufferPool.h"

#include "gpu/opencl/MemoryHolder.h"
#include "gpu/opencl/PoolableQueue.h"

#include <stdexcept>

namespace korvell {

namespace {

/// Everything that decides a pooled buffer. The queue and context pointers stay valid while an
/// entry exists: the buffer keeps its own references to both.
struct buffer_key {
    const void* queue = nullptr;
    const void* context = nullptr;
    std::size_t length = 0;

    bool operator==(const buffer_key&) const = default;
};

/// MemoryHolder's flag for a buffer the host never maps.
constexpr int device_only = 8;

} // namespace

struct buffer_pool::impl {
    ResourcePool<buffer_key, opencl::MemoryHolder> pool{buffer_pool::default_limits};
};

buffer_pool::buffer_pool() : impl_(std::make_unique<impl>()) {}

buffer_pool::~buffer_pool() = default;

std::shared_ptr<MemoryHolder> buffer_pool::make(const void* command_queue, std::size_t length) {
    const auto create = [&] { return std::make_unique<opencl::MemoryHolder>(command_queue, nullptr, length, device_only); };
    const cl_context context = opencl::poolable_context(command_queue);
    // Not pooled: made (or refused) exactly as before.
    if (!context) return create();
    const auto create_bounded = [&] {
        // A device's buffers enter the pool only once made: its share is asked for then.
        impl_->pool.bound_idle_bytes(opencl::device_memory_share(command_queue, device_share));
        return create();
    };

    const buffer_key key{command_queue, context, length};
    std::pair<std::shared_ptr<opencl::MemoryHolder>, bool> got;
    try {
        got = impl_->pool.acquire(key, length, create_bounded);
    } catch (const std::runtime_error&) {
        // Idle buffers may be what fills the device.
        if (impl_->pool.stats().idle_count == 0) throw;
        impl_->pool.clear();
        got = impl_->pool.acquire(key, length, create_bounded);
    }
    return got.first;
}

ResourcePoolStats buffer_pool::stats() const { return impl_->pool.stats(); }

void buffer_pool::reset_peak() { impl_->pool.reset_peak(); }

void buffer_pool::clear() { impl_->pool.clear(); }

void buffer_pool::clear_queue(const void* command_queue) {
    impl_->pool.clear_if([command_queue](const buffer_key& key) { return key.queue == command_queue; });
}

void buffer_pool::set_limits(Limits limits) { impl_->pool.set_limits(limits); }

buffer_pool::Limits buffer_pool::limits() const { return impl_->pool.limits(); }

buffer_pool& buffer_pool_instance() {
    static buffer_pool pool;
    return pool;
}

} // namespace korvell
