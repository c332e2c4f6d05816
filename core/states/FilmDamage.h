#pragma once

#include "core/states/PatchState.h"
#include "core/states/Ranges.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvell::states {

struct FilmDamageAccess;

/// Film damage: global settings and one `PatchState` per damage type. The list is guarded by a
/// recursive lock of its own, taken by the copy operations and `set_patch_state`.
class FilmDamage {
public:
    bool include{true};
    bool enabled{false};
    std::int32_t period{1};
    std::int32_t length{120};
    bool period_jitter{true};
    bool amount_jitter{true};
    bool freeze{false};
    MappedRange opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange chromaticity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange total_amount{0.0f, -50.0f, 50.0f, 0.5f, 1.5f};

    /// The defaults with one entry per built-in damage type, in registry order.
    FilmDamage();
    /// Locks the source only; the copy gets a fresh lock.
    FilmDamage(const FilmDamage& other);
    /// Takes both locks together (no lock-order deadlock between `a = b` and `b = a`); on an
    /// allocation failure the target is left unchanged. Self-assignment changes nothing.
    FilmDamage& operator=(const FilmDamage& other);
    ~FilmDamage() = default;

    /// A copy of the damage types taken under the lock.
    std::vector<PatchState> get_damage_types() const;
    /// Replaces the first entry with the same `id` (all members), or appends a copy.
    void set_patch_state(const PatchState& given);
    std::size_t damage_type_count() const;

private:
    friend struct FilmDamageAccess;

    std::vector<PatchState> damage_types_;
    mutable std::recursive_mutex mutex_;
};

} // namespace korvell::states
