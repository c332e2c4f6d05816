/*
 * Hands out OpenCL textures, reusing idle ones through a ResourcePool keyed by queue, context,
 * storage and description. make picks the buffer or image class from the queue's storage and
 * bypasses the pool when the queue has no poolable context. Otherwise it acquires by key and byte
 * size, creating an empty texture only on a miss and filling the contents afterwards in both
 * cases. An allocation failure clears the idle textures and retries once. The remaining members
 * pass straight to the pool.
 */
#include "gpu/textures/TexturePool.h"

#include "gpu/textures/TextureStorage.h"
#include "gpu/opencl/TextureBuffer.h"
#include "gpu/opencl/PoolableQueue.h"
#include "gpu/opencl/TextureHolder.h"

namespace korvell {

namespace {

/// Everything that decides a pooled texture. The queue and context pointers stay valid while an
/// entry exists: the texture keeps its own references to both.
struct texture_key {
    const void* queue = nullptr;
    const void* context = nullptr;
    TextureStorage storage = TextureStorage::image;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t depth = 0;
    std::uint64_t channels = 0;
    TextureDesc::PixelFormat pixel_format = TextureDesc::PixelFormat::float32;
    TextureDesc::Type type = TextureDesc::Type::texture_2d;
    TextureDesc::MemFlags mem_flags = TextureDesc::MemFlags::read_write;

    // Defaulted equality compares every field; the label is not among them, so textures differing
    // only in label match.
    bool operator==(const texture_key&) const = default;
};

using pool_type = ResourcePool<texture_key, opencl::TextureObject>;

} // namespace

struct texture_pool::impl {
    // The predicate lets a returned texture stay idle only when no other queue was given it.
    pool_type pool{texture_pool::default_limits,
                   [](const opencl::TextureObject& texture) { return !texture.used_on_other_queues(); }};
};

texture_pool::texture_pool() : impl_(std::make_unique<impl>()) {}

texture_pool::~texture_pool() = default;

std::shared_ptr<TextureHolder> texture_pool::make(const void* command_queue, const TextureDesc& desc,
                                                  const float* from_memory, bool is_device_memory) {
    const TextureStorage storage = texture_storage(command_queue);
    const auto create = [&](const float* contents) -> std::unique_ptr<opencl::TextureObject> {
        if (storage == TextureStorage::buffer)
            return std::make_unique<opencl::TextureBuffer>(command_queue, desc, contents, is_device_memory);
        return std::make_unique<opencl::TextureHolder>(command_queue, desc, contents, is_device_memory);
    };
    const cl_context context = opencl::poolable_context(command_queue);
    // Not pooled: made (or refused) exactly as before.
    if (!context) return std::shared_ptr<TextureHolder>(create(from_memory));

    const texture_key key{command_queue, context,   storage,           desc.width, desc.height, desc.depth,
                          desc.channels, desc.pixel_format, desc.type, desc.mem_flags};
    // The size charged to the pool, e.g. 1920 x 1080 x 1 x 4 channels at 4 bytes per component =
    // 33,177,600 bytes.
    const std::uint64_t bytes =
        desc.width * desc.height * desc.depth * desc.channels * TextureDesc::bytes_per_component(desc.pixel_format);
    const auto empty = [&] {
        // A device's textures enter the pool only once made: its share is asked for then.
        impl_->pool.bound_idle_bytes(opencl::device_memory_share(command_queue, device_share));
        // Made without contents, since acquire may return an idle texture instead; fill below
        // writes the contents either way.
        return create(nullptr);
    };

    std::pair<std::shared_ptr<opencl::TextureObject>, bool> got;
    try {
        got = impl_->pool.acquire(key, bytes, empty);
    } catch (const opencl::allocation_error&) {
        // Idle textures may be what fills the device.
        if (impl_->pool.stats().idle_count == 0) throw;
        impl_->pool.clear();
        got = impl_->pool.acquire(key, bytes, empty);
    }
    // The key ignores the label, so when acquire's flag is set the texture takes this request's
    // label.
    if (got.second) got.first->relabel(desc.label);
    got.first->fill(from_memory, is_device_memory);
    return got.first;
}

ResourcePoolStats texture_pool::stats() const { return impl_->pool.stats(); }

void texture_pool::reset_peak() { impl_->pool.reset_peak(); }

void texture_pool::clear() { impl_->pool.clear(); }

void texture_pool::clear_queue(const void* command_queue) {
    // Only keys of this queue pointer match; idle textures of other queues stay.
    impl_->pool.clear_if([command_queue](const texture_key& key) { return key.queue == command_queue; });
}

void texture_pool::set_limits(Limits limits) { impl_->pool.set_limits(limits); }

texture_pool::Limits texture_pool::limits() const { return impl_->pool.limits(); }

texture_pool& texture_pool_instance() {
    // A function-local static is built once, with thread-safe initialisation, and destroyed at
    // exit.
    static texture_pool pool;
    return pool;
}

} // namespace korvell
