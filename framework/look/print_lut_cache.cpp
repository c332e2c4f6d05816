/*
 * Keeps an identity 3D LUT for each command queue, plus a few print LUTs baked from it, so
 * repeated print settings reuse a baked texture. entry() finds or adds the queue's record under
 * the cache mutex and hands back a shared pointer. The caller then locks only that record's mutex,
 * so the two locks are never held together and a bake on one queue does not block lookups on
 * another. Two clocks order eviction: the cache's clock for queues, and each record's clock for
 * its LUTs.
 */
#include "framework/look/print_lut_cache.h"

#include "gpu/luts/CLut3DIdentity.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <bit>

namespace korvell {

namespace {

// Bitwise comparison: 0.0f and -0.0f count as different settings, and a NaN matches an identical
// NaN, so such keys still find their LUT.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

std::shared_ptr<TextureHolder> make_lut_texture(const void* queue) {
    TextureDesc desc;
    desc.width = print_lut_cache::lut_size;
    desc.height = print_lut_cache::lut_size;
    desc.depth = print_lut_cache::lut_size;
    desc.type = TextureDesc::Type::texture_3d;
    desc.pixel_format = TextureDesc::PixelFormat::float32;
    desc.label = "print LUT";
    return TextureHolder::Make(queue, desc);
}

} // namespace

bool print_lut_cache::settings::operator==(const settings& other) const {
    return same_bits(exposure, other.exposure) && print_film_emulation == other.print_film_emulation &&
           same_bits(contrast, other.contrast) && same_bits(print_density, other.print_density) &&
           same_bits(color_density, other.color_density) && model == other.model &&
           library_path == other.library_path;
}

/// One queue's LUTs, under its own mutex, so a bake on one queue never holds up another.
struct print_lut_cache::queue_entry {
    struct baked {
        settings key;
        std::shared_ptr<TextureHolder> lut;
        std::uint64_t used = 0;
    };

    std::mutex mutex;
    std::shared_ptr<CLut3DIdentity> identity;
    std::vector<baked> luts;
    std::uint64_t clock = 0;
    /// Under the cache's mutex.
    std::uint64_t used = 0;

    /// Under `mutex`.
    const std::shared_ptr<TextureHolder>& identity_texture(const void* queue) {
        // Made on first need and kept for the record's life; later calls return the same texture,
        // which every bake reads from.
        if (!identity)
            identity = std::make_shared<CLut3DIdentity>(
                queue, CLut::Options{lut_size, TextureDesc::PixelFormat::float32}, default_wait_until_completed, "");
        return identity->get_texture();
    }
};

print_lut_cache::print_lut_cache() = default;

print_lut_cache::~print_lut_cache() = default;

print_lut_cache::queue_key print_lut_cache::key_of(const void* command_queue) {
    // A queue handle can be re-used after its release; the context tells such a queue apart
    // from the old one when it belongs elsewhere.
    const Command command(command_queue, false);
    return {command.get_command_queue(), command.get_context(), texture_storage(command_queue)};
}

std::shared_ptr<print_lut_cache::queue_entry> print_lut_cache::entry(const void* command_queue) {
    // Computed before the cache mutex is taken, so whatever reading the queue's context or storage
    // throws leaves before anything changes.
    const queue_key key = key_of(command_queue);
    const std::lock_guard lock(mutex_);
    auto found = std::find_if(queues_.begin(), queues_.end(), [&](const auto& item) { return item.first == key; });
    if (found == queues_.end()) {
        // With eight queues held, the record with the smallest used stamp goes; a thread already
        // working in it keeps it alive through its shared pointer.
        if (queues_.size() >= max_queues) {
            // Callers still holding the dropped queue's LUTs keep them alive.
            queues_.erase(std::min_element(queues_.begin(), queues_.end(), [](const auto& a, const auto& b) {
                return a.second->used < b.second->used;
            }));
        }
        queues_.emplace_back(key, std::make_shared<queue_entry>());
        found = std::prev(queues_.end());
    }
    // Stamped on every lookup, whether found or new, so a queue in steady use is never the one
    // evicted.
    found->second->used = ++clock_;
    return found->second;
}

std::shared_ptr<TextureHolder> print_lut_cache::get_identity(const void* command_queue) {
    const auto queue = entry(command_queue);
    const std::lock_guard lock(queue->mutex);
    return queue->identity_texture(command_queue);
}

std::shared_ptr<TextureHolder> print_lut_cache::get_print_lut(const void* command_queue, const settings& key,
                                                              const bake_function& bake) {
    const auto queue = entry(command_queue);
    const std::lock_guard lock(queue->mutex);
    auto& luts = queue->luts;
    if (const auto found = std::find_if(luts.begin(), luts.end(), [&](const auto& item) { return item.key == key; });
        found != luts.end()) {
        found->used = ++queue->clock;
        return found->lut;
    }

    // Fetched before any eviction, so a failure to make the identity leaves the existing LUTs
    // untouched.
    const auto& identity = queue->identity_texture(command_queue);
    std::shared_ptr<TextureHolder> target;
    if (luts.size() >= max_luts_per_queue) {
        const auto oldest = std::min_element(luts.begin(), luts.end(),
                                             [](const auto& a, const auto& b) { return a.used < b.used; });
        // Only the cache holds it: no render can still enqueue a read of the old contents.
        if (oldest->lut.use_count() == 1) target = oldest->lut;
        // Erased whether or not its texture is reused: with three LUTs and the oldest still held
        // by a render, a fresh texture is made and the old one lives on with that holder.
        luts.erase(oldest);
    }
    if (!target) target = make_lut_texture(command_queue);
    bake(identity, target);
    luts.push_back({key, target, ++queue->clock});
    return target;
}

std::size_t print_lut_cache::queue_count() const {
    const std::lock_guard lock(mutex_);
    return queues_.size();
}

std::size_t print_lut_cache::lut_count(const void* command_queue) const {
    const queue_key key = key_of(command_queue);
    std::shared_ptr<queue_entry> queue;
    {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::find_if(queues_.begin(), queues_.end(), [&](const auto& item) { return item.first == key; });
        if (found == queues_.end()) return 0;
        queue = found->second;
    }
    // The cache mutex is released before the record's mutex is taken, keeping the same lock order
    // as get_print_lut.
    const std::lock_guard lock(queue->mutex);
    return queue->luts.size();
}

void print_lut_cache::clear() {
    const std::lock_guard lock(mutex_);
    // Only the records are dropped: textures already handed out stay alive with their holders, and
    // a record in use by another thread survives until that call ends.
    queues_.clear();
}

print_lut_cache& print_lut_cache_instance() {
    static print_lut_cache cache;
    return cache;
}

} // namespace korvell
