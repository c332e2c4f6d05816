#pragma once

#include "framework/damage/PatchBundle.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell {

class TextureHolder;

namespace impl {
class patch_cache;
}

/// GPU textures of damage pictures, made on first use and kept per command queue (and its
/// context), so a frame only looks them up. Textures are half floats, exact for the 8-bit
/// pictures: all 1,600 built-in pictures take 320 MB on one queue. The cache holds at most
/// `byte_budget` bytes of textures; beyond it the least recently used are dropped (a frame that
/// holds one keeps it alive). Thread-safe; decoding runs outside the lock, so two threads may
/// make the same texture, and the later one is kept.
class patch_cache {
public:
    static constexpr std::uint64_t default_byte_budget = std::uint64_t{512} << 20;

    explicit patch_cache(std::uint64_t byte_budget = default_byte_budget);
    ~patch_cache();
    patch_cache(const patch_cache&) = delete;
    patch_cache& operator=(const patch_cache&) = delete;

    /// The texture of `image` on the queue; `index` is the picture's index in its size class.
    /// Empty for an empty image and on failure, which is logged (" **** patch_cache PATCH cache
    /// error: image buffer is not VALID. message = %s" for a picture that does not decode,
    /// " **** patch_cache PATCH cache exception: %s" otherwise). Throws nothing.
    std::shared_ptr<TextureHolder> get_texture(const void* command_queue,
                                               const std::shared_ptr<const states::PatchImage>& image,
                                               std::uint64_t index);
    /// Drops every cached texture; later frames make them again.
    void clear();

    /// Textures held and their bytes.
    std::size_t size() const;
    std::uint64_t bytes() const;

private:
    std::unique_ptr<impl::patch_cache> impl_;
};

/// The process-wide cache, made by the first call (thread-safe) and destroyed at module unload.
patch_cache& patch_cache_instance();

} // namespace korvell
