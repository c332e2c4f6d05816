/*
 * Remembers, per damage type, slot and the whole parts of three settings, the first texture index
 * and the first parameter set it is given, so later calls with the same key get those first values
 * back. key_of builds the key from the state, and key_hash and operator== compare the same five
 * fields. Two lru_map instances hold the indices and the parameters and share one mutex. get_index
 * falls back to the given index on an exception; get_params logs and falls back to default
 * parameters.
 */
#include "framework/damage/patch_params_cache.h"

#include "core/DebugLog.h"
#include "core/HashCombine.h"
#include "core/StringHash.h"

#include <cmath>
#include <list>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace korvell::impl {
namespace {

/// A setting's whole number as the key holds it: truncated, negative values and NaN as 0.
std::uint32_t whole(float value) {
    // Any comparison with NaN is false, so NaN, zero and negatives all return 0 here; 2.9 gives 2.
    if (!(value > 0.0f)) return 0;
    // Clamped before the cast, because converting a float beyond the 32-bit range is undefined.
    if (value >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(value);
}

// Settings that differ only in their fraction share an entry: scale 3.2 and 3.9 both store 3.
struct key {
    std::uint64_t id_hash = 0;
    std::uint64_t slot = 0;
    std::uint32_t scale = 0;
    std::uint32_t size_balance = 0;
    std::uint32_t negative_balance = 0;
    bool operator==(const key&) const = default;
};

struct key_hash {
    std::size_t operator()(const key& k) const noexcept {
        std::size_t seed = 0;
        // Folds the five fields into one seed in a fixed order; operator== compares the same
        // fields, so equal keys hash alike.
        for (const std::uint64_t field : {k.id_hash, k.slot, std::uint64_t{k.scale}, std::uint64_t{k.size_balance},
                                          std::uint64_t{k.negative_balance}})
            hash_combine(seed, field);
        return seed;
    }
};

key key_of(const states::PatchState& state, std::uint64_t slot) {
    return {string_hash(state.id), slot, whole(state.scale.value), whole(state.size_balance.value),
            whole(state.negative_balance.value)};
}

/// A map that keeps at most `capacity` entries, dropping the least recently used.
template <typename Value>
class lru_map {
public:
    explicit lru_map(std::size_t capacity) : capacity_(capacity) {}

    /// The value under `k`, or `given` stored under it.
    Value get_or_store(const key& k, const Value& given) {
        const auto found = entries_.find(k);
        if (found != entries_.end()) {
            // Moving the hit to the front keeps order_ from most to least recently used; splice
            // leaves the stored iterators valid.
            order_.splice(order_.begin(), order_, found->second.position);
            return found->second.value;
        }
        // With capacity 0 nothing is stored, so every call returns its own `given`.
        if (capacity_ == 0) return given;
        order_.push_front(k);
        entries_.emplace(k, entry{given, order_.begin()});
        // The new key sits at the front, so for any capacity of at least 1 the back entry dropped
        // is an older one. With capacity 2, storing A, B and then C drops A, unless A was looked
        // up after B.
        if (entries_.size() > capacity_) {
            entries_.erase(order_.back());
            order_.pop_back();
        }
        return given;
    }

    std::size_t size() const { return entries_.size(); }

private:
    // The list position lets a hit be moved and an eviction be erased without searching the list.
    struct entry {
        Value value;
        typename std::list<key>::iterator position;
    };
    std::size_t capacity_;
    std::list<key> order_;
    std::unordered_map<key, entry, key_hash> entries_;
};

} // namespace

struct patch_params_cache::state {
    explicit state(std::size_t capacity) : indices(capacity), params(capacity) {}
    mutable std::mutex mutex;
    lru_map<std::uint64_t> indices;
    lru_map<patch_params_t> params;
};

patch_params_cache::patch_params_cache(std::size_t capacity) : impl_(std::make_unique<state>(capacity)) {}

patch_params_cache::~patch_params_cache() = default;

std::uint64_t patch_params_cache::get_index(std::uint64_t index, const states::PatchState& state, std::uint64_t slot) {
    try {
        // The key, including the string hash, is built before the lock so it does not hold the
        // mutex.
        const key k = key_of(state, slot);
        const std::lock_guard lock(impl_->mutex);
        return impl_->indices.get_or_store(k, index);
    } catch (const std::exception&) {
        // Only an allocation can fail here; the pick stands.
        return index;
    }
}

patch_params_t patch_params_cache::get_params(const patch_params_t& params, const states::PatchState& state,
                                              std::uint64_t slot) {
    try {
        const key k = key_of(state, slot);
        const std::lock_guard lock(impl_->mutex);
        return impl_->params.get_or_store(k, params);
    } catch (const std::exception& error) {
        debug_log_error(true, " **** patch_params_cache PATCH cache exception: %s", error.what());
        // A failure here hands back default parameters, not the ones passed in.
        return patch_params_t{};
    }
}

std::size_t patch_params_cache::index_count() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->indices.size();
}

std::size_t patch_params_cache::params_count() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->params.size();
}

patch_params_cache& patch_params_cache_instance() {
    static patch_params_cache cache;
    return cache;
}

} // namespace korvell::impl
