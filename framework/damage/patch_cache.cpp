/*
 * Caches device textures decoded from patch images, keyed by context, queue, storage kind, image
 * identity, index, byte length and size, within a least-recently-used byte budget. get_texture
 * builds the key from a Command on the queue and returns a cached hit; otherwise it decodes the
 * bytes into a half-float texture and stores it. Any failure is logged and yields null. The inner
 * class keeps a list of keys in use order beside a map from each key to its texture and list
 * position, both guarded by one mutex. A process-wide instance is reached through
 * patch_cache_instance.
 */
#include "framework/damage/patch_cache.h"

#include "core/DebugLog.h"
#include "core/HashCombine.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"
#include "gpu/textures/TextureStorage.h"

#include <list>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace korvell {

namespace impl {

class patch_cache {
public:
    /// Everything that decides a texture. The context tells apart a queue whose handle was
    /// re-used after its release; the storage, textures made while tests force the other one.
    struct key {
        const void* context = nullptr;
        const void* queue = nullptr;
        TextureStorage storage = TextureStorage::image;
        std::uint64_t id_hash = 0;
        std::uint64_t index = 0;
        std::uint64_t length = 0;
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        bool operator==(const key&) const = default;
    };
    // Folds all eight fields into the seed in a fixed order, hashing pointers by address.
    struct key_hash {
        std::size_t operator()(const key& k) const noexcept {
            std::size_t seed = 0;
            for (const std::uint64_t field : {reinterpret_cast<std::uintptr_t>(k.context),
                                              reinterpret_cast<std::uintptr_t>(k.queue),
                                              static_cast<std::uint64_t>(k.storage), k.id_hash, k.index, k.length,
                                              k.width, k.height})
                hash_combine(seed, field);
            return seed;
        }
    };

    explicit patch_cache(std::uint64_t budget) : budget_(budget) {}

    std::shared_ptr<TextureHolder> find(const key& k) {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(k);
        if (found == entries_.end()) return nullptr;
        // splice moves the node to the front without invalidating the iterator stored in the
        // entry, making the hit the most recent.
        order_.splice(order_.begin(), order_, found->second.position);
        return found->second.texture;
    }

    void store(const key& k, const std::shared_ptr<TextureHolder>& texture) {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(k);
        // A key that is already cached first loses its bytes and list node, so bytes_ counts each
        // key once.
        if (found != entries_.end()) {
            bytes_ -= found->second.texture->get_length();
            order_.erase(found->second.position);
            entries_.erase(found);
        }
        order_.push_front(k);
        // The entry records order_.begin(), the node just pushed, so find and eviction can reach
        // it.
        entries_.emplace(k, entry{texture, order_.begin()});
        bytes_ += texture->get_length();
        // The newest texture stays even when it alone is over the budget.
        while (bytes_ > budget_ && order_.size() > 1) {
            // order_.back() is always present in entries_, because both change together under the
            // lock.
            const auto oldest = entries_.find(order_.back());
            bytes_ -= oldest->second.texture->get_length();
            entries_.erase(oldest);
            order_.pop_back();
        }
    }

    // Only the cache's references are dropped; textures held by callers stay alive through their
    // shared_ptr.
    void clear() {
        const std::lock_guard lock(mutex_);
        entries_.clear();
        order_.clear();
        bytes_ = 0;
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }

    std::uint64_t bytes() const {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct entry {
        std::shared_ptr<TextureHolder> texture;
        std::list<key>::iterator position;
    };

    mutable std::mutex mutex_;
    std::uint64_t budget_;
    std::uint64_t bytes_ = 0;
    /// Most recently used first.
    std::list<key> order_;
    std::unordered_map<key, entry, key_hash> entries_;
};

} // namespace impl

patch_cache::patch_cache(std::uint64_t byte_budget) : impl_(std::make_unique<impl::patch_cache>(byte_budget)) {}

patch_cache::~patch_cache() = default;

std::shared_ptr<TextureHolder> patch_cache::get_texture(const void* command_queue,
                                                        const std::shared_ptr<const states::PatchImage>& image,
                                                        std::uint64_t index) {
    // A null image or empty bytes returns null before the queue is touched.
    if (!image || image->bytes.empty()) return nullptr;
    try {
        // The Command supplies the queue's context and handle for the key.
        const Command command(command_queue, false);
        const impl::patch_cache::key k{command.get_context(), command.get_command_queue(),
                                       texture_storage(command_queue), image->id_hash, index,
                                       image->bytes.size(), image->width, image->height};
        // A hit returns without decoding and marks the entry most recent.
        if (auto texture = impl_->find(k)) return texture;

        // Decodes into a float16 texture.
        TextureInput input(command_queue, TextureDesc::PixelFormat::float16);
        const Error error = input.load(image->bytes);
        if (error) {
            debug_log_error(true, " **** patch_cache PATCH cache error: image buffer is not VALID. message = %s",
                            error.message().c_str());
            return nullptr;
        }
        const std::shared_ptr<TextureHolder> texture = input.get_texture();
        // A load that reports no error but gives no texture returns null and stores nothing.
        if (!texture) return nullptr;
        impl_->store(k, texture);
        return texture;
    } catch (const std::exception& error) {
        // Texture-memory failures too: a picture that cannot be made is drawn as nothing.
        debug_log_error(true, " **** patch_cache PATCH cache exception: %s", error.what());
    } catch (...) {
        debug_log_error(true, " **** patch_cache PATCH cache exception: %s", "unknown error");
    }
    return nullptr;
}

void patch_cache::clear() { impl_->clear(); }

std::size_t patch_cache::size() const { return impl_->size(); }

std::uint64_t patch_cache::bytes() const { return impl_->bytes(); }

patch_cache& patch_cache_instance() {
    // Built on first use, once per process, with the default budget.
    static patch_cache cache;
    return cache;
}

} // namespace korvell
