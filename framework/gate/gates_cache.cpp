#include "framework/gate/gates_cache.h"

#include "core/DebugLog.h"
#include "core/GateRandomEngine.h"
#include "core/StringHash.h"
#include "core/states/Ranges.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateRepository.h"
#include "gpu/runtime/Command.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"
#include "gpu/textures/TextureStorage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <type_traits>

namespace korvell {

namespace impl {

struct gates_cache {
    /// The frames results are grouped by for eviction: a command queue with its context (a freed
    /// queue's address may come back for another context) and the storage of its textures, and a
    /// target size.
    struct group_key {
        const void* queue = nullptr;
        const void* context = nullptr;
        TextureStorage storage = TextureStorage::image;
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        bool fit_to_height = false;

        auto operator<=>(const group_key&) const = default;
    };

    /// Everything that tells two results of one gate and one set of settings apart. Results of
    /// other settings never meet: a change of settings empties the maps.
    struct split_key {
        group_key target;
        std::int32_t index = 0;
        std::uint64_t gate = 0;
        /// Bytes of the picked picture.
        std::uint64_t picture_bytes = 0;
        bool negative = false;

        auto operator<=>(const split_key&) const = default;
    };

    template <typename Split>
    struct entry {
        /// Empty for a frame too small for the picture: remembered like any result, so that
        /// such a frame does not decode the pictures again each time.
        std::shared_ptr<Split> split;
        std::uint64_t bytes = 0;
        /// The frame the result is dropped with.
        group_key frame;
    };

    using picker = std::uniform_int_distribution<int>;

    std::shared_ptr<const OverscanBundleDefinition> definition;
    states::Overscan overscan;
    std::map<split_key, entry<OverscanSplit>> gate_splits;
    std::map<split_key, entry<PerfSplit>> perforation_splits;
    std::recursive_mutex mutex;
    std::shared_ptr<picker> gate_variant_picker;
    std::shared_ptr<picker> perforation_variant_picker;
    std::int32_t gate_index = -1;
    std::int32_t perforation_index = 0;

    /// Counts resets: a result built from an older snapshot is neither looked up nor stored.
    std::uint64_t generation = 0;
    std::uint64_t byte_budget = 0;
    std::uint64_t bytes = 0;
    std::uint64_t clock = 0;
    std::atomic<std::uint64_t> decoded_pictures{0};
    /// Last use of each frame.
    std::map<group_key, std::uint64_t> frames;
    /// The frame whose gate side pieces have this size: its perforation strips, fitted to them,
    /// are dropped with it.
    std::map<group_key, group_key> side_frames;
};

} // namespace impl

namespace {

using impl_type = impl::gates_cache;
using lock_type = std::lock_guard<std::recursive_mutex>;

/// What a getter took under the lock: the frame's gate and settings and the variant to show.
struct draw {
    std::shared_ptr<const OverscanBundleDefinition> definition;
    states::Overscan overscan;
    std::int32_t index = 0;
    std::uint64_t generation = 0;
};

const OverscanPatchDefinition* find_shape_logged(const OverscanBundleDefinition& definition,
                                                 const std::string& shape_id) {
    try {
        return &find_gate_shape(definition, shape_id);
    } catch (const std::exception& error) {
        debug_log_error(true, "GateCache exception: %s", error.what());
        return nullptr;
    }
}

std::size_t list_size(const ImageList* images) { return images ? images->size() : 0; }

/// One variant from the process-wide engine. Caches other than the process-wide one (tests, tools)
/// have locks of their own, so the engine has one too, taken inside theirs.
int pick(impl_type::picker& picker) {
    static std::mutex engine_mutex;
    const std::lock_guard lock(engine_mutex);
    return picker(gate_random_engine());
}

/// The perforation list of a perforation mode: negative for 0, positive for any other.
const ImageList* perforation_list(const OverscanBundleDefinition& definition, std::int32_t mode) {
    return mode == 0 ? definition.negative_perforation.images : definition.positive_perforation.images;
}

std::shared_ptr<impl_type::picker> make_picker(std::size_t count) {
    if (count == 0) return nullptr;
    return std::make_shared<impl_type::picker>(0, static_cast<int>(count) - 1);
}

/// Under the lock.
void reset_locked(impl_type& cache) {
    cache.gate_index = -1;
    cache.perforation_index = 0;
    cache.gate_splits.clear();
    cache.perforation_splits.clear();
    cache.frames.clear();
    cache.side_frames.clear();
    cache.bytes = 0;
    ++cache.generation;
    if (!cache.definition) return;
    const OverscanPatchDefinition* shape = find_shape_logged(*cache.definition, cache.overscan.gate_shape_id);
    if (!shape) return;
    cache.gate_variant_picker = make_picker(list_size(shape->images));
    // Every perforation mode gets its picker: "OFF" draws the positive strips at opacity 0, and
    // without a picker the gate itself would be lost.
    cache.perforation_variant_picker =
        make_picker(list_size(perforation_list(*cache.definition, cache.overscan.perforation_mode)));
}

/// Under the lock.
void set_gate_locked(impl_type& cache, const std::shared_ptr<const OverscanBundleDefinition>& definition) {
    if (!definition) return;
    if (cache.definition && string_hash(cache.definition->id) == string_hash(definition->id)) return;
    cache.definition = definition;
    reset_locked(cache);
}

/// Under the lock.
void set_state_locked(impl_type& cache, const states::Overscan& overscan) {
    if (cache.overscan == overscan) return;
    cache.overscan = overscan;
    reset_locked(cache);
}

/// Under the lock: the gate variant of this call.
std::optional<draw> draw_gate(impl_type& cache) {
    if (!cache.gate_variant_picker) return std::nullopt;
    int a = pick(*cache.gate_variant_picker);
    if (a == cache.gate_index && cache.definition) {
        // Never the same variant twice in a row (a one-picture list has no other).
        if (const OverscanPatchDefinition* shape = find_shape_logged(*cache.definition, cache.overscan.gate_shape_id)) {
            const std::size_t count = list_size(shape->images);
            if (count > 0) a = static_cast<int>((static_cast<std::size_t>(cache.gate_index) + 1) % count);
        }
    }
    if (!cache.overscan.static_gate || cache.gate_index < 0) cache.gate_index = a;
    return draw{cache.definition, cache.overscan, cache.gate_index, cache.generation};
}

/// Under the lock: the perforation variant of this call. Perforations change every call, also
/// with a static gate.
std::optional<draw> draw_perforation(impl_type& cache) {
    if (!cache.gate_variant_picker || !cache.perforation_variant_picker) return std::nullopt;
    int a = pick(*cache.perforation_variant_picker);
    if (a == cache.perforation_index && cache.definition) {
        const std::size_t count = list_size(perforation_list(*cache.definition, cache.overscan.perforation_mode));
        if (count > 0) a = static_cast<int>((static_cast<std::size_t>(cache.perforation_index) + 1) % count);
    }
    cache.perforation_index = a;
    return draw{cache.definition, cache.overscan, a, cache.generation};
}

/// Under one lock: takes the frame's gate and settings, when given, as set_gate and set_state do,
/// and draws the variant of this call.
std::optional<draw> take(impl_type& cache, const std::shared_ptr<const OverscanBundleDefinition>* definition,
                         const states::Overscan* overscan, std::optional<draw> (*pick_variant)(impl_type&)) {
    const lock_type lock(cache.mutex);
    if (definition) set_gate_locked(cache, *definition);
    if (overscan) set_state_locked(cache, *overscan);
    return pick_variant(cache);
}

std::uint64_t texture_bytes(const std::shared_ptr<TextureHolder>& texture) {
    return texture ? texture->get_length() : 0;
}

std::uint64_t split_bytes(const OverscanSplit& split) {
    return texture_bytes(split.left) + texture_bytes(split.right) + texture_bytes(split.top) +
           texture_bytes(split.bottom);
}

std::uint64_t split_bytes(const PerfSplit& split) { return texture_bytes(split.texture); }

/// Under the lock: drops every result of `frame`.
void drop_frame(impl_type& cache, const impl_type::group_key& frame) {
    const auto drop = [&](auto& splits) {
        std::erase_if(splits, [&](const auto& item) {
            if (item.second.frame != frame) return false;
            cache.bytes -= item.second.bytes;
            return true;
        });
    };
    drop(cache.gate_splits);
    drop(cache.perforation_splits);
    std::erase_if(cache.side_frames, [&](const auto& item) { return item.second == frame; });
    cache.frames.erase(frame);
}

/// Under the lock: over the budget or the frame count, drops the frames used longest ago, never
/// `in_use`.
void evict(impl_type& cache, const impl_type::group_key& in_use) {
    while (cache.bytes > cache.byte_budget || cache.frames.size() > gates_cache::max_frames) {
        auto oldest = cache.frames.end();
        for (auto it = cache.frames.begin(); it != cache.frames.end(); ++it)
            if (it->first != in_use && (oldest == cache.frames.end() || it->second < oldest->second)) oldest = it;
        if (oldest == cache.frames.end()) return;
        drop_frame(cache, impl_type::group_key(oldest->first));
    }
}

/// Under the lock: the perforation strips fitted to these gate pieces belong to `frame`.
void link_sides(impl_type& cache, const impl_type::group_key& frame, const OverscanSplit& split) {
    for (const auto& side : {split.left, split.right}) {
        if (!side) continue;
        cache.side_frames[{frame.queue, frame.context, frame.storage, side->get_width(), side->get_height(), true}] =
            frame;
    }
}

/// Under the lock.
impl_type::group_key frame_of(const impl_type& cache, const impl_type::group_key& target, bool perforation) {
    if (!perforation) return target;
    const auto found = cache.side_frames.find(target);
    return found == cache.side_frames.end() ? target : found->second;
}

template <typename Split>
std::map<impl_type::split_key, impl_type::entry<Split>>& splits_of(impl_type& cache);
template <>
std::map<impl_type::split_key, impl_type::entry<OverscanSplit>>& splits_of<OverscanSplit>(impl_type& cache) {
    return cache.gate_splits;
}
template <>
std::map<impl_type::split_key, impl_type::entry<PerfSplit>>& splits_of<PerfSplit>(impl_type& cache) {
    return cache.perforation_splits;
}

/// The result of the snapshot's generation held under `key` (which may be empty), or nothing.
template <typename Split>
std::optional<std::shared_ptr<Split>> find_split(impl_type& cache, const draw& snapshot,
                                                 const impl_type::split_key& key) {
    const lock_type lock(cache.mutex);
    if (cache.generation != snapshot.generation) return std::nullopt;
    auto& splits = splits_of<Split>(cache);
    const auto found = splits.find(key);
    if (found == splits.end()) return std::nullopt;
    // Strips that frames of two sizes share go with the frame that used them last.
    auto& entry = found->second;
    entry.frame = frame_of(cache, key.target, std::is_same_v<Split, PerfSplit>);
    cache.frames[entry.frame] = ++cache.clock;
    if constexpr (std::is_same_v<Split, OverscanSplit>)
        if (entry.split) link_sides(cache, entry.frame, *entry.split);
    return entry.split;
}

/// Keeps `split`, or the empty result, under `key` when the settings it was built for are still the
/// cache's (a later store of the same key replaces an earlier one); returns what the caller shows.
template <typename Split>
std::shared_ptr<Split> store_split(impl_type& cache, const draw& snapshot, const impl_type::split_key& key,
                                   const std::shared_ptr<Split>& split) {
    const lock_type lock(cache.mutex);
    if (cache.generation != snapshot.generation) return split;
    auto& splits = splits_of<Split>(cache);
    const impl_type::group_key frame = frame_of(cache, key.target, std::is_same_v<Split, PerfSplit>);
    auto& stored = splits[key];
    cache.bytes -= stored.bytes;
    stored = {split, split ? split_bytes(*split) : 0, frame};
    cache.bytes += stored.bytes;
    cache.frames[frame] = ++cache.clock;
    if constexpr (std::is_same_v<Split, OverscanSplit>)
        if (split) link_sides(cache, frame, *split);
    evict(cache, frame);
    return split;
}

std::shared_ptr<TextureHolder> decode(impl_type& cache, const void* queue, const std::vector<std::uint8_t>& picture) {
    ++cache.decoded_pictures;
    TextureInput input(queue, TextureDesc::PixelFormat::float32);
    if (const Error error = input.load(picture)) {
        debug_log_error(true, " **** Gate patch cache error: image buffer is not VALID. message = %s",
                        error.message().c_str());
        return nullptr;
    }
    return input.get_texture();
}

/// The decoded picture resized for the target (the gate scale applies also to a picture of the
/// target's height); the picture itself when the fit keeps its size. Empty when the fitted size
/// has no pixels.
std::shared_ptr<TextureHolder> fit(const std::shared_ptr<TextureHolder>& texture, const draw& snapshot,
                                   const TextureDesc& target, bool fit_to_height) {
    const TextureDesc desc = fit_gate_texture_desc(*snapshot.definition, snapshot.overscan,
                                                   {target.width, target.height}, texture->get_desc(), fit_to_height);
    if (desc.width == 0 || desc.height == 0) return nullptr;
    if (desc.width == texture->get_width() && desc.height == texture->get_height()) return texture;
    const void* queue = texture->get_command_queue();
    auto fitted = desc.make(queue);
    ResampleKernel(queue, texture, fitted, 0, default_wait_until_completed, "").process();
    return fitted;
}

void blur_in_place(const std::shared_ptr<TextureHolder>& texture, float radius, int weights_kind) {
    // FastBlur works through textures of its own: it never binds one image for reading and writing.
    FastBlur(texture->get_command_queue(), texture, texture, radius, weights_kind, default_wait_until_completed, "")
        .process();
}

/// The four border pieces; empty for a picture too narrow to cut.
std::shared_ptr<OverscanSplit> cut(const std::shared_ptr<TextureHolder>& texture) {
    const auto width = texture->get_width();
    if (width < 2) return nullptr;
    const float w = static_cast<float>(width);
    const float c = std::floor(0.75f * w) / w;
    auto split = std::make_shared<OverscanSplit>();
    split->desc = texture->get_desc();
    split->left = TextureHolder::Crop(texture, 0.0f, c, 0.0f, 0.0f);
    split->right = TextureHolder::Crop(texture, c, 0.0f, 0.0f, 0.0f);
    split->top = TextureHolder::Crop(texture, 1.0f - c, 1.0f - c, 0.0f, 0.75f);
    split->bottom = TextureHolder::Crop(texture, 1.0f - c, 1.0f - c, 0.75f, 0.0f);
    return split;
}

impl_type::group_key target_group(const void* queue, const TextureDesc& target, bool fit_to_height) {
    const Command command(queue, false);
    return {command.get_command_queue(), command.get_context(), texture_storage(queue), target.width, target.height,
            fit_to_height};
}

std::shared_ptr<OverscanSplit> build_gate_split(impl_type& cache, const void* queue, const draw& snapshot,
                                                const TextureDesc& target, bool fit_to_height) {
    if (!snapshot.definition) return nullptr;
    const OverscanPatchDefinition* shape = find_shape_logged(*snapshot.definition, snapshot.overscan.gate_shape_id);
    if (!shape || !shape->images) return nullptr;
    const ImageList& images = *shape->images;
    if (snapshot.index < 0 || static_cast<std::size_t>(snapshot.index) >= images.size()) return nullptr;
    const auto& picture = images[static_cast<std::size_t>(snapshot.index)];
    if (picture.empty()) return nullptr;

    const impl_type::split_key key{target_group(queue, target, fit_to_height), snapshot.index,
                                   string_hash(snapshot.definition->id), picture.size(), false};
    if (auto found = find_split<OverscanSplit>(cache, snapshot, key)) return *found;

    // A picture that does not decode is not remembered: the next call tries again.
    auto texture = decode(cache, queue, picture);
    if (!texture) return nullptr;
    texture = fit(texture, snapshot, target, fit_to_height);
    if (!texture) return store_split<OverscanSplit>(cache, snapshot, key, nullptr);
    if (snapshot.overscan.flip) texture = TextureHolder::Flip(texture, flip_columns);
    if (snapshot.overscan.gate_defocus.value > 0.0f) {
        const float r = interpolate_range(snapshot.overscan.gate_defocus);
        const float reference = static_cast<float>(shape->state.extent);
        const float w = static_cast<float>(texture->get_width()), h = static_cast<float>(texture->get_height());
        // r at the reference width, scaled down with the picture: r * min(w, h) / reference.
        blur_in_place(texture, r / std::max(reference / w, reference / h), FastBlur::spline_weights);
    }
    return store_split(cache, snapshot, key, cut(texture));
}

std::shared_ptr<PerfSplit> build_perforation_split(impl_type& cache, const void* queue, const draw& snapshot,
                                                   const TextureDesc& target, bool fit_to_height) {
    if (!snapshot.definition) return nullptr;
    const std::int32_t mode = snapshot.overscan.perforation_mode;
    const ImageList* images = perforation_list(*snapshot.definition, mode);
    if (!images || snapshot.index < 0 || static_cast<std::size_t>(snapshot.index) >= images->size()) return nullptr;
    const auto& picture = (*images)[static_cast<std::size_t>(snapshot.index)];
    if (picture.empty()) return nullptr;

    const impl_type::split_key key{target_group(queue, target, fit_to_height), snapshot.index,
                                   string_hash(snapshot.definition->id), picture.size(), mode == 0};
    if (auto found = find_split<PerfSplit>(cache, snapshot, key)) return *found;

    auto texture = decode(cache, queue, picture);
    if (!texture) return nullptr;
    auto split = std::make_shared<PerfSplit>();
    split->texture = fit(texture, snapshot, target, fit_to_height);
    if (!split->texture) return store_split<PerfSplit>(cache, snapshot, key, nullptr);
    // Softened, never mirrored or defocused.
    blur_in_place(split->texture, 1.3f, FastBlur::gaussian_weights);
    return store_split(cache, snapshot, key, split);
}

} // namespace

gates_cache::gates_cache(std::uint64_t byte_budget) : impl_(std::make_shared<impl::gates_cache>()) {
    impl_->byte_budget = byte_budget;
}

gates_cache::~gates_cache() = default;

void gates_cache::set_gate(const std::shared_ptr<const OverscanBundleDefinition>& definition) {
    const lock_type lock(impl_->mutex);
    set_gate_locked(*impl_, definition);
}

void gates_cache::set_state(const states::Overscan& overscan) {
    const lock_type lock(impl_->mutex);
    set_state_locked(*impl_, overscan);
}

void gates_cache::reset() {
    const lock_type lock(impl_->mutex);
    reset_locked(*impl_);
}

std::shared_ptr<OverscanSplit> gates_cache::get_gate_split(const void* command_queue, const TextureDesc& target,
                                                           bool fit_to_height) {
    const auto snapshot = take(*impl_, nullptr, nullptr, draw_gate);
    return snapshot ? build_gate_split(*impl_, command_queue, *snapshot, target, fit_to_height) : nullptr;
}

std::shared_ptr<OverscanSplit> gates_cache::get_gate_split(
    const void* command_queue, const std::shared_ptr<const OverscanBundleDefinition>& definition,
    const states::Overscan& overscan, const TextureDesc& target, bool fit_to_height) {
    if (!definition) return nullptr;
    const auto snapshot = take(*impl_, &definition, &overscan, draw_gate);
    return snapshot ? build_gate_split(*impl_, command_queue, *snapshot, target, fit_to_height) : nullptr;
}

std::shared_ptr<PerfSplit> gates_cache::get_perforation_split(const void* command_queue, const TextureDesc& target,
                                                              bool fit_to_height) {
    const auto snapshot = take(*impl_, nullptr, nullptr, draw_perforation);
    return snapshot ? build_perforation_split(*impl_, command_queue, *snapshot, target, fit_to_height) : nullptr;
}

std::shared_ptr<PerfSplit> gates_cache::get_perforation_split(
    const void* command_queue, const std::shared_ptr<const OverscanBundleDefinition>& definition,
    const states::Overscan& overscan, const TextureDesc& target, bool fit_to_height) {
    if (!definition) return nullptr;
    const auto snapshot = take(*impl_, &definition, &overscan, draw_perforation);
    return snapshot ? build_perforation_split(*impl_, command_queue, *snapshot, target, fit_to_height) : nullptr;
}

std::uint64_t gates_cache::memory_size() const {
    const lock_type lock(impl_->mutex);
    return impl_->bytes;
}

std::size_t gates_cache::split_count() const {
    const lock_type lock(impl_->mutex);
    return impl_->gate_splits.size() + impl_->perforation_splits.size();
}

std::uint64_t gates_cache::byte_budget() const { return impl_->byte_budget; }

std::uint64_t gates_cache::decoded_pictures() const { return impl_->decoded_pictures; }

gates_cache& gates_cache_instance() {
    static gates_cache cache;
    return cache;
}

} // namespace korvell
