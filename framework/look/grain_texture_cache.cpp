#include "framework/look/grain_texture_cache.h"

#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"

#include <algorithm>

namespace korvell {

grain_texture_cache::grain_texture_cache(std::size_t max_textures, std::uint64_t max_bytes)
    : max_textures_(max_textures), max_bytes_(max_bytes) {}

grain_texture_cache::~grain_texture_cache() = default;

std::uint64_t grain_texture_cache::bytes_of(const TextureDesc& desc) {
    return desc.width * desc.height * std::max<std::uint64_t>(desc.depth, 1) * 4 *
           TextureDesc::bytes_per_component(desc.pixel_format);
}

std::shared_ptr<TextureHolder> grain_texture_cache::acquire(const Command& command, const TextureDesc& desc) {
    // A queue handle can be re-used after its release; the context tells such a queue apart.
    const void* queue = command.get_command_queue();
    const void* context = command.get_context();
    // A kernel refuses a texture of the other storage, and a process may switch storages.
    const TextureStorage storage = texture_storage(queue);
    {
        const std::lock_guard lock(mutex_);
        for (auto& kept : entries_) {
            // Only the cache holds it, so no one can take another reference meanwhile.
            if (kept.queue == queue && kept.context == context && kept.storage == storage && kept.desc == desc &&
                kept.texture.use_count() == 1) {
                kept.used = ++clock_;
                return kept.texture;
            }
        }
    }

    // Made outside the lock: other threads' frames need not wait for this allocation.
    auto texture = TextureHolder::Make(queue, desc);
    const std::uint64_t size = bytes_of(desc);
    const std::lock_guard lock(mutex_);
    // Dropping a texture someone still holds only means it is not handed out again.
    while (!entries_.empty() && (entries_.size() >= max_textures_ || bytes_ + size > max_bytes_)) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const entry& a, const entry& b) { return a.used < b.used; });
        bytes_ -= oldest->bytes;
        entries_.erase(oldest);
    }
    entries_.push_back({queue, context, storage, desc, texture, size, ++clock_});
    bytes_ += size;
    return texture;
}

std::size_t grain_texture_cache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t grain_texture_cache::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

void grain_texture_cache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

grain_texture_cache& grain_texture_cache_instance() {
    static grain_texture_cache cache;
    return cache;
}

} // namespace korvell
