#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "core/presets/ProfileList.h"
#include "core/presets/ProfileNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::states {

using BloomProfileList = detail::ProfileList<detail::ProfileItem<Bloom>, BloomProfileName, BloomProfileGroup>;
using FilmBreathProfileList =
    detail::ProfileList<detail::ProfileItem<FilmBreath>, FilmBreathProfileName, FilmBreathProfileGroup>;
using FilmDamageProfileList =
    detail::ProfileList<detail::ProfileItem<FilmDamage>, FilmDamageProfileName, FilmDamageProfileGroup>;
using GateWeaveProfileList =
    detail::ProfileList<detail::ProfileItem<GateWeave>, GateWeaveProfileName, GateWeaveProfileGroup>;
using GrainProfileList = detail::ProfileList<detail::ProfileItem<Grain>, GrainProfileName, GrainProfileGroup>;
using HalationProfileList =
    detail::ProfileList<detail::ProfileItem<Halation>, HalationProfileName, HalationProfileGroup>;

/// Mode number to that mode's preset list. Lists are immutable once loaded and shared with every
/// caller, so render threads read them without a lock.
template <class List>
using ProfileRepositoryTable = std::map<std::int32_t, std::shared_ptr<const List>>;

/// The preset modes: -1 the general list (no name), 0 "cinematic", 1 "photo".
const std::vector<std::pair<std::int32_t, std::string>>& profile_modes();

/// <bundle>/Contents/Resources/profiles/<name>/index_[<mode name>_]<group>.json
std::string profile_file_path(std::string_view bundle_folder, std::string_view list_name, std::string_view mode_name,
                              std::string_view group);

/// Reads every mode's preset file of the effect under `bundle_folder`. A file that cannot be
/// opened gives its mode no entry (logged); a damaged file is logged and kept as far as it was
/// read, so the effect still works with what is usable.
template <class List>
ProfileRepositoryTable<List> load_profile_repos(std::string_view bundle_folder);

/// The table's list for `mode`, else the general list (-1); 602 "Could not find profile
/// repository: <group>" when neither exists.
template <class List>
expected<std::shared_ptr<const List>, Error> find_profile_repository(const ProfileRepositoryTable<List>& table,
                                                                     std::int32_t mode = -1);

/// The effect's table read from the plug-in's bundle, built once on first use (thread-safe).
template <class List>
const ProfileRepositoryTable<List>& profile_repositories();

/// `find_profile_repository` on the effect's bundle table.
template <class List>
expected<std::shared_ptr<const List>, Error> get_profile_repository(std::int32_t mode = -1) {
    return find_profile_repository(profile_repositories<List>(), mode);
}

ProfileRepositoryTable<BloomProfileList> load_bloom_profile_repos(std::string_view bundle_folder);
ProfileRepositoryTable<FilmBreathProfileList> load_film_breath_profile_repos(std::string_view bundle_folder);
ProfileRepositoryTable<FilmDamageProfileList> load_film_damage_profile_repos(std::string_view bundle_folder);
ProfileRepositoryTable<GateWeaveProfileList> load_gate_weave_profile_repos(std::string_view bundle_folder);
ProfileRepositoryTable<GrainProfileList> load_grain_profile_repos(std::string_view bundle_folder);
ProfileRepositoryTable<HalationProfileList> load_halation_profile_repos(std::string_view bundle_folder);

} // namespace korvell::states
