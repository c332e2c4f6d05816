#pragma once

#include "gpu/textures/TextureStorage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvell {

class CLut3DIdentity;
class TextureHolder;

/// The 65^3 LUTs of the film print: per command queue (and its context and texture storage) one
/// identity LUT, the source of every bake, and the last few print LUTs baked on that queue, so
/// that frames with unchanged print settings look up the LUT already baked and frames with new
/// settings re-use a texture instead of allocating 4.4 MB. Bounded and safe to use from several threads.
///
/// A LUT is written only while it is being baked: a caller that holds a LUT handed out here
/// never sees it re-baked, and a texture is re-used for other settings only when the cache holds
/// the last reference. Re-use is on the same queue, whose earlier reads run first (in-order
/// queue).
class print_lut_cache {
public:
    /// What a print LUT is baked from: the arguments of "kernel_film_print_lut" and the kernel
    /// library. Floats compare bit for bit.
    struct settings {
        float exposure = 0.0f;
        std::uint32_t print_film_emulation = 0;
        float contrast = 0.0f;
        float print_density = 4.0f;
        float color_density = 0.0f;
        std::int32_t model = 200;
        std::string library_path;

        bool operator==(const settings& other) const;
    };

    /// Fills `target` (a 65^3 float texture) from `identity` on the queue.
    using bake_function =
        std::function<void(const std::shared_ptr<TextureHolder>& identity, const std::shared_ptr<TextureHolder>& target)>;

    static constexpr std::size_t lut_size = 65;
    /// Queues kept; the one used longest ago is dropped first.
    static constexpr std::size_t max_queues = 8;
    /// Baked LUTs kept per queue.
    static constexpr std::size_t max_luts_per_queue = 3;

    print_lut_cache();
    ~print_lut_cache();
    print_lut_cache(const print_lut_cache&) = delete;
    print_lut_cache& operator=(const print_lut_cache&) = delete;

    /// The queue's identity LUT, texel (i, j, k) = (i, j, k) / 64 with alpha 1, made on the first
    /// request. Throws texture::memory_exception or std::runtime_error (a queue that is not one).
    std::shared_ptr<TextureHolder> get_identity(const void* command_queue);

    /// The print LUT of `key` on the queue: one baked earlier, else a texture that `bake` fills.
    /// What `bake` or the allocation throws leaves here, and nothing is kept for `key` then.
    std::shared_ptr<TextureHolder> get_print_lut(const void* command_queue, const settings& key,
                                                 const bake_function& bake);

    std::size_t queue_count() const;
    /// Baked LUTs kept for the queue.
    std::size_t lut_count(const void* command_queue) const;
    void clear();

private:
    struct queue_entry;
    struct queue_key {
        const void* queue;
        const void* context;
        /// Kernels read only textures of their own storage.
        TextureStorage storage;
        bool operator==(const queue_key&) const = default;
    };

    std::shared_ptr<queue_entry> entry(const void* command_queue);
    static queue_key key_of(const void* command_queue);

    mutable std::mutex mutex_;
    std::vector<std::pair<queue_key, std::shared_ptr<queue_entry>>> queues_;
    std::uint64_t clock_ = 0;
};

/// The process-wide cache, made on first use.
print_lut_cache& print_lut_cache_instance();

} // namespace korvell
