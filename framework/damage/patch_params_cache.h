#pragma once

#include "core/states/PatchState.h"
#include "framework/damage/PatchParams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell::impl {

/// The choices remembered for frozen damage: per damage type, patch slot and the settings that
/// shape the patches (the whole numbers of scale, size balance and negative balance), one
/// texture pick and one set of patch parameters. A frozen frame asks here and gets the first
/// frame's choices back. Thread-safe; each of the two maps keeps at most `capacity` entries,
/// dropping the least recently used.
class patch_params_cache {
public:
    static constexpr std::size_t default_capacity = 100000;

    explicit patch_params_cache(std::size_t capacity = default_capacity);
    ~patch_params_cache();
    patch_params_cache(const patch_params_cache&) = delete;
    patch_params_cache& operator=(const patch_params_cache&) = delete;

    /// The index remembered for (state, slot); remembers and returns `index` when there is none.
    std::uint64_t get_index(std::uint64_t index, const states::PatchState& state, std::uint64_t slot);
    /// The parameters remembered for (state, slot); remembers and returns `params` when there
    /// are none.
    patch_params_t get_params(const patch_params_t& params, const states::PatchState& state, std::uint64_t slot);

    /// Entries of the index map and of the parameters map.
    std::size_t index_count() const;
    std::size_t params_count() const;

private:
    struct state;
    std::unique_ptr<state> impl_;
};

/// The process-wide cache, made by the first call (thread-safe). Never emptied.
patch_params_cache& patch_params_cache_instance();

} // namespace korvell::impl
