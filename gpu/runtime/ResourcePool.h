#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace korvell {

/// Counters of a ResourcePool since it was made (peaks since the last reset_peak).
struct ResourcePoolStats {
    std::uint64_t requests = 0;        ///< acquire calls
    std::uint64_t reuses = 0;          ///< requests served by an idle resource
    std::uint64_t allocations = 0;     ///< resources made new
    std::uint64_t bytes_requested = 0; ///< bytes of all requests
    std::uint64_t bytes_allocated = 0; ///< bytes of the resources made new
    std::uint64_t evictions = 0;       ///< idle resources released to keep within the limits
    std::uint64_t discarded = 0;       ///< resources handed back that could not serve again
    std::size_t idle_count = 0;
    std::uint64_t idle_bytes = 0;
    /// Bytes of every resource the pool made that is alive: in use or idle.
    std::uint64_t held_bytes = 0;
    std::uint64_t peak_held_bytes = 0;
};

/// How much a ResourcePool keeps idle.
struct ResourcePoolLimits {
    std::size_t max_idle_count = 32;
    std::uint64_t max_idle_bytes = std::uint64_t{1} << 30;
};

/// A bounded pool of idle resources (device images, staging buffers) keyed by everything that
/// decides them. A request takes an idle resource whose key is equal (exact comparison of the
/// key, never of a hash) or makes a new one; when the last owner of the handed-out pointer lets
/// go, the resource comes back as idle instead of being released, unless the pool's `recyclable`
/// test refuses it. Idle resources beyond the limits are released, the one handed back longest
/// ago first. Locked: any thread may request and hand back. Handed-out resources may outlive the
/// pool (they are then released normally).
///
/// `Key` needs `operator==` and copying; `Resource` is owned through std::unique_ptr.
template <class Key, class Resource>
class ResourcePool {
public:
    using Limits = ResourcePoolLimits;
    /// Whether a resource handed back may serve a later request.
    using Recyclable = std::function<bool(const Resource&)>;

    explicit ResourcePool(Limits limits = {}, Recyclable recyclable = nullptr)
        : shared_(std::make_shared<Shared>()) {
        shared_->limits = limits;
        shared_->recyclable = std::move(recyclable);
    }
    ~ResourcePool() {
        // The idle resources are released outside the lock; resources still handed out find the
        // pool gone through their weak reference.
        std::list<Idle> idle;
        {
            const std::lock_guard lock(shared_->mutex);
            idle.swap(shared_->idle);
        }
    }
    ResourcePool(const ResourcePool&) = delete;
    ResourcePool& operator=(const ResourcePool&) = delete;

    /// An idle resource of `key` (second: true) or a new one from `make()`, which returns a
    /// std::unique_ptr<Resource> of `bytes` bytes and may throw (nothing is counted then but the
    /// request). The resource is handed back when the last copy of the pointer goes.
    template <class Make>
    std::pair<std::shared_ptr<Resource>, bool> acquire(const Key& key, std::uint64_t bytes, Make&& make) {
        Shared& s = *shared_;
        {
            const std::lock_guard lock(s.mutex);
            ++s.stats.requests;
            s.stats.bytes_requested += bytes;
            for (auto it = s.idle.begin(); it != s.idle.end(); ++it) {
                if (!(it->key == key)) continue;
                std::unique_ptr<Resource> resource = std::move(it->resource);
                const std::uint64_t held = it->bytes;
                s.idle.erase(it);
                --s.stats.idle_count;
                s.stats.idle_bytes -= held;
                ++s.stats.reuses;
                return {wrap(std::move(resource), key, held), true};
            }
        }
        std::unique_ptr<Resource> made = make();
        {
            const std::lock_guard lock(s.mutex);
            ++s.stats.allocations;
            s.stats.bytes_allocated += bytes;
            s.stats.held_bytes += bytes;
            if (s.stats.held_bytes > s.stats.peak_held_bytes) s.stats.peak_held_bytes = s.stats.held_bytes;
        }
        return {wrap(std::move(made), key, bytes), false};
    }

    /// Releases every idle resource.
    void clear() {
        std::list<Idle> released;
        {
            const std::lock_guard lock(shared_->mutex);
            released.swap(shared_->idle);
            shared_->stats.held_bytes -= shared_->stats.idle_bytes;
            shared_->stats.idle_count = 0;
            shared_->stats.idle_bytes = 0;
        }
    }

    /// Releases every idle resource that `match` selects.
    void clear_if(const std::function<bool(const Key&)>& match) {
        std::list<Idle> released;
        {
            Shared& s = *shared_;
            const std::lock_guard lock(s.mutex);
            for (auto it = s.idle.begin(); it != s.idle.end();) {
                if (!match(it->key)) {
                    ++it;
                    continue;
                }
                s.stats.idle_bytes -= it->bytes;
                s.stats.held_bytes -= it->bytes;
                --s.stats.idle_count;
                auto next = std::next(it);
                released.splice(released.end(), s.idle, it);
                it = next;
            }
        }
    }

    /// New limits; idle resources beyond them are released at once. The idle bytes stay within
    /// the bound of bound_idle_bytes whatever the limits say.
    void set_limits(Limits limits) {
        std::list<Idle> released;
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->limits = limits;
            trim(*shared_, released);
        }
    }

    /// Keeps the idle bytes within `bytes` from now on, or within a lower bound given earlier:
    /// a pool of several devices' resources keeps the share of the smallest. Idle resources beyond
    /// it are released at once.
    void bound_idle_bytes(std::uint64_t bytes) {
        std::list<Idle> released;
        {
            const std::lock_guard lock(shared_->mutex);
            if (bytes >= shared_->idle_bound) return;
            shared_->idle_bound = bytes;
            trim(*shared_, released);
        }
    }

    /// The limits in force: the bytes are the lower of the limits set and the bound.
    Limits limits() const {
        const std::lock_guard lock(shared_->mutex);
        return {shared_->limits.max_idle_count, idle_byte_limit(*shared_)};
    }

    ResourcePoolStats stats() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->stats;
    }

    /// Starts the peak anew from the bytes held now.
    void reset_peak() {
        const std::lock_guard lock(shared_->mutex);
        shared_->stats.peak_held_bytes = shared_->stats.held_bytes;
    }

private:
    struct Idle {
        Key key;
        std::uint64_t bytes;
        std::unique_ptr<Resource> resource;
    };
    struct Shared {
        mutable std::mutex mutex;
        /// Most recently handed back first.
        std::list<Idle> idle;
        Limits limits;
        std::uint64_t idle_bound = std::numeric_limits<std::uint64_t>::max();
        Recyclable recyclable;
        ResourcePoolStats stats;
    };

    static std::uint64_t idle_byte_limit(const Shared& s) { return std::min(s.limits.max_idle_bytes, s.idle_bound); }

    /// Moves the idle resources beyond the limits, oldest first, into `released`, which the
    /// caller destroys after unlocking.
    static void trim(Shared& s, std::list<Idle>& released) {
        while (!s.idle.empty() &&
               (s.stats.idle_count > s.limits.max_idle_count || s.stats.idle_bytes > idle_byte_limit(s))) {
            auto last = std::prev(s.idle.end());
            s.stats.idle_bytes -= last->bytes;
            s.stats.held_bytes -= last->bytes;
            --s.stats.idle_count;
            ++s.stats.evictions;
            released.splice(released.begin(), s.idle, last);
        }
    }

    static void give_back(const std::weak_ptr<Shared>& weak, const Key& key, std::uint64_t bytes, Resource* raw) {
        std::unique_ptr<Resource> resource(raw);
        const auto shared = weak.lock();
        if (!shared) return;
        Shared& s = *shared;
        const bool recyclable = !s.recyclable || s.recyclable(*resource);
        std::list<Idle> released;
        const std::lock_guard lock(s.mutex);
        if (!recyclable || bytes > idle_byte_limit(s) || s.limits.max_idle_count == 0) {
            if (!recyclable) ++s.stats.discarded;
            else ++s.stats.evictions;
            s.stats.held_bytes -= bytes;
            // Released after the lock: `released` is declared before the guard.
            released.push_back(Idle{key, bytes, std::move(resource)});
            return;
        }
        s.idle.push_front(Idle{key, bytes, std::move(resource)});
        ++s.stats.idle_count;
        s.stats.idle_bytes += bytes;
        trim(s, released);
    }

    std::shared_ptr<Resource> wrap(std::unique_ptr<Resource> resource, const Key& key, std::uint64_t bytes) {
        std::weak_ptr<Shared> weak = shared_;
        // Should the control block not be made, shared_ptr hands the resource to the deleter.
        return std::shared_ptr<Resource>(resource.release(), [weak = std::move(weak), key, bytes](Resource* r) {
            give_back(weak, key, bytes, r);
        });
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace korvell
