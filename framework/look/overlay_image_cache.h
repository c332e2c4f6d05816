#pragma once

#include "core/states/SpaceDescriptor.h"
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

class TextureHolder;
class TextureInput;

namespace overlay {

/// One picture of an image list: a PNG in the module's constant data.
struct image_entry {
    /// Resolution index: 0 the 1k, 1 the 4k, 2 the 8k variant.
    int index = 0;
    std::string name;
    /// Not owned; lives as long as the module.
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

/// Built-in pictures decoded into float RGBA textures on demand and kept, so that a picture is
/// decoded once per command queue (and texture storage). Entries of a list that hold the same
/// bytes share one texture.
/// Bounded: beyond `max_textures` decoded pictures the one used longest ago is dropped (kernels
/// that still hold it keep it alive). Safe to use from several threads; decoding happens under
/// the cache's lock, so two threads asking for one picture decode it once.
class image_cache {
public:
    /// Decoded pictures kept: one 3840 x 2160 legend is 132 MB as float RGBA.
    static constexpr std::size_t max_textures = 4;

    /// `cache_id` only tells the caches apart in the log.
    explicit image_cache(std::int64_t cache_id);
    image_cache(const image_cache&) = delete;
    image_cache& operator=(const image_cache&) = delete;

    /// The subclass's list, in index order.
    virtual const std::vector<image_entry>& images() const = 0;
    /// get_image(command_queue, 0).
    virtual std::shared_ptr<TextureHolder> get_image(const void* command_queue);
    /// get_image with a default colour-space descriptor.
    virtual std::shared_ptr<TextureHolder> get_image(const void* command_queue, int index);
    /// The texture of the first list entry with that index on the queue; empty when no entry has
    /// it or its picture cannot be decoded (logged).
    virtual std::shared_ptr<TextureHolder> get_image(const void* command_queue, int index,
                                                     const SpaceDescriptor& space) = 0;

    /// Decoded pictures held.
    std::size_t size() const;

protected:
    // Only the process-wide subclass instances exist; they are never deleted through this type.
    ~image_cache();

    /// The lookup both lists share: the first entry of images() with that index, through
    /// get_texture.
    std::shared_ptr<TextureHolder> find_image(const void* command_queue, int index, const SpaceDescriptor& space);

    /// The texture decoded from the `length` bytes at `data` (which must stay valid, as the
    /// module's pictures do) on the queue: from the cache, else decoded now as 32-bit float RGBA
    /// (8-bit values / 256) and kept. Empty without bytes; empty and logged when the bytes do not
    /// decode, and nothing is kept then, so the next request tries again. Never throws.
    std::shared_ptr<TextureHolder> get_texture(const void* command_queue, int index, const std::uint8_t* data,
                                               std::size_t length, const SpaceDescriptor& space);

private:
    /// A cached texture holds its queue, so a queue's address is not reused while it is a key.
    struct key {
        const void* queue;
        /// Kernels read only textures of their own storage.
        TextureStorage storage;
        const std::uint8_t* data;
        std::size_t length;
        std::int32_t space_type;
        bool operator==(const key&) const = default;
    };

    const std::int64_t cache_id_;
    mutable std::mutex mutex_;
    /// Least recently used first.
    std::vector<std::pair<key, std::shared_ptr<TextureInput>>> textures_;
};

/// The false-colour legend's grey ramp ("falsecolor_gradient_1k", "_4k", "_8k").
class false_color_gradient_image final : public image_cache {
public:
    false_color_gradient_image();
    const std::vector<image_entry>& images() const override;
    using image_cache::get_image;
    std::shared_ptr<TextureHolder> get_image(const void* command_queue, int index,
                                             const SpaceDescriptor& space) override;
};

/// The false-colour legend's labelled scale ("falsecolor_scale_1k", "_4k", "_8k").
class false_color_scale_image final : public image_cache {
public:
    false_color_scale_image();
    const std::vector<image_entry>& images() const override;
    using image_cache::get_image;
    std::shared_ptr<TextureHolder> get_image(const void* command_queue, int index,
                                             const SpaceDescriptor& space) override;
};

/// The process-wide caches (cache ids 3 and 2), made on first use.
false_color_gradient_image& false_color_gradient_instance();
false_color_scale_image& false_color_scale_instance();

/// Legend pictures fitted to a frame size, shared by the legend kernels of successive frames (the
/// post chain builds its kernels anew for every frame): a picture is resampled once per queue,
/// fitted size and interpolation instead of once per frame. Only for pictures that never change,
/// as those of the image caches. Bounded: beyond `max_fits` the fit used longest ago is dropped
/// (kernels that still hold it keep it alive). Safe to use from several threads; a fit is made
/// under the cache's lock, so two threads never make the same one.
class fit_cache {
public:
    /// Two legend pictures at two frame sizes (a proxy and the full frame, say).
    static constexpr std::size_t max_fits = 4;

    /// Makes the fitted texture on the queue (allocation and resample).
    using make_function = std::function<std::shared_ptr<TextureHolder>()>;

    /// The fit of `picture` at width x height with that interpolation on the queue: one made
    /// earlier on the queue in its current texture storage, else the result of `make`, kept when
    /// it is not empty. What `make` throws leaves here and nothing is kept; so does the
    /// std::runtime_error of a queue whose device cannot be read.
    std::shared_ptr<TextureHolder> get(const void* command_queue, const std::shared_ptr<TextureHolder>& picture,
                                       std::uint64_t width, std::uint64_t height, std::int32_t interpolation,
                                       const make_function& make);

    /// Fits held.
    std::size_t size() const;

private:
    /// The entry keeps its picture, so a picture's address is not reused while it is a key.
    struct key {
        const void* queue;
        TextureStorage storage;
        const TextureHolder* picture;
        std::uint64_t width;
        std::uint64_t height;
        std::int32_t interpolation;
        bool operator==(const key&) const = default;
    };
    struct entry {
        std::shared_ptr<TextureHolder> picture;
        std::shared_ptr<TextureHolder> fitted;
    };

    mutable std::mutex mutex_;
    /// Least recently used first.
    std::vector<std::pair<key, entry>> fits_;
};

/// The process-wide fit cache of the legend pictures, made on first use.
fit_cache& fit_cache_instance();

/// The list entry for a frame of this width: 2 above 4096 pixels, 1 above 1024, else 0 (also
/// without a texture).
int overlay_resolution_index(const std::shared_ptr<TextureHolder>& texture);

} // namespace overlay
} // namespace korvell
