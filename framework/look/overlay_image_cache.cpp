/*
 * Serves the false-colour legend pictures as GPU textures and keeps resampled copies of them. Each
 * legend list is built at module load from one embedded picture repeated under three resolution
 * indices. A request goes from a subclass's get_image through find_image, which picks the entry by
 * index, to get_texture, which decodes the bytes once per queue, storage, bytes and space type.
 * fit_cache stores what a caller's make function returns, per queue, storage, picture, size and
 * interpolation. Both caches keep their least recently used entry at the vector's front, guard it
 * with one mutex each, and drop the front when full.
 */
#include "framework/look/overlay_image_cache.h"

#include "core/DebugLog.h"
#include "framework/assets/EmbeddedPictures.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"

#include <algorithm>
#include <exception>

namespace korvell::overlay {

namespace {

/// The three resolution variants of one legend picture; the module holds one file for all three.
std::vector<image_entry> legend_list(assets::picture_set set, const char* name) {
    // Only picture 0 of the set is read, so every index points at the same bytes; get_texture's
    // key holds the bytes but not the index, so the three variants share one decoded texture per
    // queue and space.
    const assets::embedded_image picture = assets::embedded_picture(set, 0);
    std::vector<image_entry> list;
    const char* suffixes[] = {"_1k", "_4k", "_8k"};
    for (int index = 0; index < 3; ++index)
        list.push_back({index, std::string(name) + suffixes[index], picture.data, picture.count});
    return list;
}

// Built while the module loads; the bytes stay in the module.
const std::vector<image_entry> gradient_list = legend_list(assets::picture_set::legend_gradient, "falsecolor_gradient");
const std::vector<image_entry> scale_list = legend_list(assets::picture_set::legend_scale, "falsecolor_scale");

} // namespace

image_cache::image_cache(std::int64_t cache_id) : cache_id_(cache_id) {}

image_cache::~image_cache() = default;

std::shared_ptr<TextureHolder> image_cache::get_image(const void* command_queue) { return get_image(command_queue, 0); }

std::shared_ptr<TextureHolder> image_cache::get_image(const void* command_queue, int index) {
    return get_image(command_queue, index, SpaceDescriptor());
}

std::size_t image_cache::size() const {
    const std::lock_guard lock(mutex_);
    return textures_.size();
}

std::shared_ptr<TextureHolder> image_cache::find_image(const void* command_queue, int index,
                                                       const SpaceDescriptor& space) {
    const auto& list = images();
    // Only the first entry with the index counts; an index outside 0..2 finds none and returns
    // empty without touching the cache.
    const auto entry = std::find_if(list.begin(), list.end(), [&](const image_entry& e) { return e.index == index; });
    if (entry == list.end()) return nullptr;
    return get_texture(command_queue, index, entry->data, entry->length, space);
}

std::shared_ptr<TextureHolder> image_cache::get_texture(const void* command_queue, int index, const std::uint8_t* data,
                                                        std::size_t length, const SpaceDescriptor& space) {
    if (!data || length == 0) return nullptr;
    // Only names the request in the log.
    const long long log_key = static_cast<long long>(cache_id_) + index +
                              static_cast<long long>(reinterpret_cast<std::uintptr_t>(command_queue)) +
                              1000LL * static_cast<long long>(space.type);

    // Held across the decode below, so a second thread asking for the same picture waits and then
    // finds it in the list instead of decoding it again; requests for other pictures wait as well.
    const std::lock_guard lock(mutex_);
    try {
        // texture_storage is read inside the try, so whatever it throws is logged and becomes an
        // empty result, the same as a decode failure.
        const key k{command_queue, texture_storage(command_queue), data, length, static_cast<std::int32_t>(space.type)};
        const auto found = std::find_if(textures_.begin(), textures_.end(), [&](const auto& e) { return e.first == k; });
        if (found != textures_.end()) {
            // Most recently used last.
            std::rotate(found, found + 1, textures_.end());
            return textures_.back().second->get_texture();
        }
        auto input = std::make_shared<TextureInput>(command_queue, TextureDesc::PixelFormat::float32);
        if (const Error error = input->load(data, length)) {
            debug_log_error(true, " **** overlay cache error: %lli: image buffer is not VALID. message = %s", log_key,
                            error.message().c_str());
            return nullptr;
        }
        // Eviction comes only after a successful load: with four pictures held, a fifth drops
        // textures_.front(), the one used longest ago.
        if (textures_.size() >= max_textures) textures_.erase(textures_.begin());
        textures_.emplace_back(k, input);
        return input->get_texture();
    } catch (const std::exception& error) {
        debug_log_error(true, " **** overlay cache error: %lli: image buffer is not VALID. message = %s", log_key,
                        error.what());
        return nullptr;
    }
}

false_color_gradient_image::false_color_gradient_image() : image_cache(3) {}

const std::vector<image_entry>& false_color_gradient_image::images() const { return gradient_list; }

std::shared_ptr<TextureHolder> false_color_gradient_image::get_image(const void* command_queue, int index,
                                                                     const SpaceDescriptor& space) {
    return find_image(command_queue, index, space);
}

false_color_scale_image::false_color_scale_image() : image_cache(2) {}

const std::vector<image_entry>& false_color_scale_image::images() const { return scale_list; }

std::shared_ptr<TextureHolder> false_color_scale_image::get_image(const void* command_queue, int index,
                                                                  const SpaceDescriptor& space) {
    return find_image(command_queue, index, space);
}

false_color_gradient_image& false_color_gradient_instance() {
    static false_color_gradient_image cache;
    return cache;
}

false_color_scale_image& false_color_scale_instance() {
    static false_color_scale_image cache;
    return cache;
}

std::shared_ptr<TextureHolder> fit_cache::get(const void* command_queue, const std::shared_ptr<TextureHolder>& picture,
                                              std::uint64_t width, std::uint64_t height, std::int32_t interpolation,
                                              const make_function& make) {
    const key k{command_queue, texture_storage(command_queue), picture.get(), width, height, interpolation};
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(fits_.begin(), fits_.end(), [&](const auto& e) { return e.first == k; });
    if (found != fits_.end()) {
        std::rotate(found, found + 1, fits_.end());
        return fits_.back().second.fitted;
    }
    // make runs under the lock, so concurrent requests for one fit produce it once; a slow make
    // holds up every other lookup in this cache meanwhile.
    auto fitted = make();
    // An empty result is returned but not kept, so the next call runs make again.
    if (!fitted) return fitted;
    if (fits_.size() >= max_fits) fits_.erase(fits_.begin());
    fits_.emplace_back(k, entry{picture, fitted});
    return fitted;
}

std::size_t fit_cache::size() const {
    const std::lock_guard lock(mutex_);
    return fits_.size();
}

fit_cache& fit_cache_instance() {
    static fit_cache cache;
    return cache;
}

int overlay_resolution_index(const std::shared_ptr<TextureHolder>& texture) {
    if (!texture) return 0;
    const std::uint64_t width = texture->get_width();
    // Both bounds are strict: width 3840 gives 1, 8192 gives 2, exactly 1024 gives 0 and exactly
    // 4096 gives 1.
    return width > 4096 ? 2 : width > 1024 ? 1 : 0;
}

} // namespace korvell::overlay
