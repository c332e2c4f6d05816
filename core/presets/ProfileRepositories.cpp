/*
 * Builds, per effect, a table from preset mode to the preset list read from that mode's JSON file
 * in the plug-in bundle. profile_modes supplies the modes, profile_file_path turns a mode into a
 * file path, and load_profile_repos opens and parses each file into a shared list.
 * profile_repositories caches one such table per list type on first use, and
 * find_profile_repository picks a mode's list, falling back to the general one. The templates are
 * explicitly instantiated here for the six effect lists, and the named load_* functions wrap them.
 */
#include "core/presets/ProfileRepositories.h"

#include "core/DebugLog.h"
#include "os/BundlePath.h"

#include <fstream>

namespace korvell::states {

const std::vector<std::pair<std::int32_t, std::string>>& profile_modes() {
    // A function-local static, so the list is built once, on first call, even with concurrent
    // callers; its order is the order in which load_profile_repos tries the files.
    static const std::vector<std::pair<std::int32_t, std::string>> modes{{-1, ""}, {0, "cinematic"}, {1, "photo"}};
    return modes;
}

std::string profile_file_path(std::string_view bundle_folder, std::string_view list_name, std::string_view mode_name,
                              std::string_view group) {
    std::string path(bundle_folder);
    path += "/Contents/Resources/profiles/";
    path += list_name;
    path += "/index_";
    // An empty mode name drops both the name and its underscore: bundle "/B", list "grain" and
    // group "film" give "/B/Contents/Resources/profiles/grain/index_film.json" for mode -1 and
    // ".../grain/index_photo_film.json" for "photo".
    if (!mode_name.empty()) {
        path += mode_name;
        path += '_';
    }
    path += group;
    path += ".json";
    return path;
}

template <class List>
ProfileRepositoryTable<List> load_profile_repos(std::string_view bundle_folder) {
    ProfileRepositoryTable<List> table;
    // A default-constructed list is made only to read its name and group, which give the folder
    // and the file stem.
    const List defaults;
    for (const auto& [mode, mode_name] : profile_modes()) {
        try {
            const std::string path = profile_file_path(bundle_folder, defaults.name, mode_name, defaults.group_name);
            std::ifstream file(path, std::ios::binary);
            if (!file.is_open()) {
                debug_log_info("Tool profile %s has not been found", path.c_str());
                continue;
            }
            auto list = std::make_shared<List>();
            // A non-empty Error is only logged; the list is stored anyway with whatever load read
            // before it stopped.
            if (const Error error = list->load(file))
                debug_log_error(true, "load_profile_repos: preset file %s is damaged: %s", path.c_str(),
                                error.message().c_str());
            // The modes in profile_modes are distinct, so this adds one entry per file that
            // opened.
            table.insert_or_assign(mode, std::move(list));
        } catch (const std::exception&) {
            // Out of memory for one file: the other modes may still load.
        }
    }
    return table;
}

template <class List>
expected<std::shared_ptr<const List>, Error> find_profile_repository(const ProfileRepositoryTable<List>& table,
                                                                     std::int32_t mode) {
    auto found = table.find(mode);
    // Example: a table holding -1 and 1 returns the photo list for mode 1 and the general list for
    // mode 0 or 7; a request for -1 has nothing further to fall back to.
    if (found == table.end() && mode != -1) found = table.find(-1);
    if (found == table.end()) {
        const List defaults;
        return unexpected<Error>(Error(ErrorCode::not_found, format_error_message("Could not find profile repository: %s",
                                                                                  defaults.group_name.c_str())));
    }
    return found->second;
}

template <class List>
const ProfileRepositoryTable<List>& profile_repositories() {
    // Each List instantiation has its own static, so each effect's files are read at most once per
    // process and never reloaded.
    static const ProfileRepositoryTable<List> table = load_profile_repos<List>(platform::bundle_path());
    return table;
}

// The template bodies live only in this file, so only the list types instantiated below link; any
// other List needs its own line here.
#define KORVELL_INSTANTIATE_PROFILE_REPOSITORY(List)                                                                    \
    template ProfileRepositoryTable<List> load_profile_repos<List>(std::string_view);                                 \
    template expected<std::shared_ptr<const List>, Error> find_profile_repository<List>(                              \
        const ProfileRepositoryTable<List>&, std::int32_t);                                                            \
    template const ProfileRepositoryTable<List>& profile_repositories<List>();

KORVELL_INSTANTIATE_PROFILE_REPOSITORY(BloomProfileList)
KORVELL_INSTANTIATE_PROFILE_REPOSITORY(FilmBreathProfileList)
KORVELL_INSTANTIATE_PROFILE_REPOSITORY(FilmDamageProfileList)
KORVELL_INSTANTIATE_PROFILE_REPOSITORY(GateWeaveProfileList)
KORVELL_INSTANTIATE_PROFILE_REPOSITORY(GrainProfileList)
KORVELL_INSTANTIATE_PROFILE_REPOSITORY(HalationProfileList)

ProfileRepositoryTable<BloomProfileList> load_bloom_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<BloomProfileList>(bundle_folder);
}
ProfileRepositoryTable<FilmBreathProfileList> load_film_breath_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<FilmBreathProfileList>(bundle_folder);
}
ProfileRepositoryTable<FilmDamageProfileList> load_film_damage_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<FilmDamageProfileList>(bundle_folder);
}
ProfileRepositoryTable<GateWeaveProfileList> load_gate_weave_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<GateWeaveProfileList>(bundle_folder);
}
ProfileRepositoryTable<GrainProfileList> load_grain_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<GrainProfileList>(bundle_folder);
}
ProfileRepositoryTable<HalationProfileList> load_halation_profile_repos(std::string_view bundle_folder) {
    return load_profile_repos<HalationProfileList>(bundle_folder);
}

} // namespace korvell::states
