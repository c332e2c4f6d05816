/*
 * Implements FilmDamage's default list, its lock-aware copies and the accessors of its damage-type
 * list. The copies and accessors hold mutex_ for the whole time they touch damage_types_, so a
 * reader on another thread gets the list either before or after a change, never midway.
 */
#include "core/states/FilmDamage.h"

#include "core/states/DamageTypes.h"

namespace korvell::states {

FilmDamage::FilmDamage() {
    const auto presets = damage_type_presets();
    // Copies the static presets, so each FilmDamage starts with dust, hairs and scratches and
    // edits only its own copy.
    damage_types_.assign(presets.begin(), presets.end());
}

FilmDamage::FilmDamage(const FilmDamage& other) {
    std::scoped_lock lock(other.mutex_);
    include = other.include;
    enabled = other.enabled;
    period = other.period;
    length = other.length;
    period_jitter = other.period_jitter;
    amount_jitter = other.amount_jitter;
    freeze = other.freeze;
    opacity = other.opacity;
    chromaticity = other.chromaticity;
    total_amount = other.total_amount;
    damage_types_ = other.damage_types_;
}

FilmDamage& FilmDamage::operator=(const FilmDamage& other) {
    if (this == &other) return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    // Copy the list first: it is the only step that can throw.
    std::vector<PatchState> types = other.damage_types_;
    include = other.include;
    enabled = other.enabled;
    period = other.period;
    length = other.length;
    period_jitter = other.period_jitter;
    amount_jitter = other.amount_jitter;
    freeze = other.freeze;
    opacity = other.opacity;
    chromaticity = other.chromaticity;
    total_amount = other.total_amount;
    damage_types_.swap(types);
    return *this;
}

std::vector<PatchState> FilmDamage::get_damage_types() const {
    std::scoped_lock lock(mutex_);
    // Returns by value so the caller never holds a reference into the list once the lock is
    // released.
    return damage_types_;
}

void FilmDamage::set_patch_state(const PatchState& given) {
    std::scoped_lock lock(mutex_);
    for (PatchState& entry : damage_types_) {
        // Only the first entry with a matching id is replaced; any later entry with the same id
        // stays as it is.
        if (entry.id == given.id) {
            entry = given;
            return;
        }
    }
    // An id not yet in the list grows it by one, which damage_type_count then reports.
    damage_types_.push_back(given);
}

std::size_t FilmDamage::damage_type_count() const {
    std::scoped_lock lock(mutex_);
    return damage_types_.size();
}

} // namespace korvell::states
