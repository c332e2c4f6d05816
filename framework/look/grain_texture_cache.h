#pragma once

#include "gpu/textures/TextureDesc.h"
#include "gpu/textures/TextureStorage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace korvell {

class Command;
class TextureHolder;

/// The grain kernels' working textures (the grain field, about 137 MB at the default canvas, and
/// the softened frame), kept from frame to frame per command queue so that a frame re-uses the
/// last frame's textures instead of allocating them afresh. Bounded and safe to use from several
/// threads.
///
/// A texture is handed out only while nobody else holds it, and only on the queue it was last
/// used on: that queue's earlier work on it runs first (in-order queue). Its contents are
/// whatever the last user left: the grain kernels overwrite every texel before they read one.
class grain_texture_cache {
public:
    /// Textures kept by the process-wide cache; the one used longest ago goes first.
    static constexpr std::size_t default_max_textures = 16;
    /// Bytes of the textures it keeps (a new texture is always kept, even when it alone is
    /// larger): the grain fields and softened frames of about four UHD frames at once.
    static constexpr std::uint64_t default_max_bytes = std::uint64_t{1} << 30;

    explicit grain_texture_cache(std::size_t max_textures = default_max_textures,
                                 std::uint64_t max_bytes = default_max_bytes);
    ~grain_texture_cache();
    grain_texture_cache(const grain_texture_cache&) = delete;
    grain_texture_cache& operator=(const grain_texture_cache&) = delete;

    /// A texture of exactly `desc` (the label aside) on the command's queue, in the queue's
    /// texture storage of the moment, that no one else holds: a kept one, else a new one.
    /// Throws texture::memory_exception.
    std::shared_ptr<TextureHolder> acquire(const Command& command, const TextureDesc& desc);

    std::size_t size() const;
    std::uint64_t bytes() const;
    void clear();

    /// width x height x depth x 4 components of the description's format.
    static std::uint64_t bytes_of(const TextureDesc& desc);

private:
    struct entry {
        const void* queue;
        const void* context;
        TextureStorage storage;
        TextureDesc desc;
        std::shared_ptr<TextureHolder> texture;
        std::uint64_t bytes = 0;
        std::uint64_t used = 0;
    };

    const std::size_t max_textures_;
    const std::uint64_t max_bytes_;
    mutable std::mutex mutex_;
    std::vector<entry> entries_;
    std::uint64_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

/// The process-wide cache, made on first use.
grain_texture_cache& grain_texture_cache_instance();

} // namespace korvell
