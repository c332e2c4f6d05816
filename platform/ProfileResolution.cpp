/*
 * Fills the film, print and camera profile references of a State from the user's film and camera
 * databases and from a snapshot of the process-wide print list. Each resolve function runs inside
 * guarded, which turns any std::exception into a failed Error, so callers only ever see returned
 * errors. Film and camera references get their storage and cache folders from the User, then their
 * hash and local path from the database record, and their existence from a read-access check on
 * disk. Print references are matched by identifier in the copied list and carry the matched
 * entry's flags into the film and print options.
 */
#include "platform/ProfileResolution.h"

#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "platform/PrintProfileChoices.h"
#include "platform/camera/ProfileStorage.h"
#include "platform/film/ProfileStorage.h"

#include <exception>

namespace korvell::platform {

namespace {

// Copies identity and location from a database record; the hash is recomputed from the record's
// identifier rather than taken from a stored column.
void assign_profile(states::CLutFile& file, const ProfileInfoBase& record) {
    file.id_hash = string_hash(record.id);
    file.id = record.id;
    file.local_path = record.local_path;
}

void assign_print_profile(states::CLutFile& file, const PrintProfileChoice& choice) {
    file.id = choice.id;
    file.id_hash = string_hash(choice.id);
    file.local_path = choice.file_path;
}

/// A reference whose identifier has no file: nothing of the profile it named before may stay,
/// or a kernel would load that profile's file under the new identifier.
void clear_file(states::CLutFile& file) {
    // The hash follows whatever identifier the caller has already set, so the reference still
    // names the requested profile while pointing at no file; the storage and cache folders are
    // left as they were.
    file.id_hash = string_hash(file.id);
    file.local_path.clear();
    file.is_exist = false;
}

// The film flags come from the print choice too, so changing the print transform also changes how
// the film record is applied.
void apply_print_flags(State& state, const PrintProfileChoice& choice) {
    state.film.compensate_paper = choice.compensate_paper;
    state.film.profile.normalize = choice.normalize_film;
    state.print_options.cineon_print_space = choice.cineon_print_space;
}

// Only std::exception is caught; its text becomes the message of a failed Error.
template <class Step>
Error guarded(Step&& step) {
    try {
        return step();
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }
}

} // namespace

Error resolve_film_profile(State& state, const std::string& id, const User& user) {
    return guarded([&]() -> Error {
        auto& profile = state.film.profile;
        profile.id = id;
        profile.cache_dir_path = user.get_film_luts_cache_path();
        profile.storage_dir_path = user.get_root_path();
        auto record = user.get_film_storage()->get_profile(profile.id, -1);
        if (!record) {
            clear_file(profile);
            return record.error();
        }
        assign_profile(profile, *record);
        profile.is_exist = !check_file_access(profile.get_file_path(), access_read);
        return {};
    });
}

Error resolve_print_profile(State& state, const std::string& id, const User& user) {
    return guarded([&]() -> Error {
        // A copy rather than a reference, so a refill from another thread cannot change the
        // entries while this lookup walks them.
        const auto choices = print_profile_list_instance().copy();
        auto& profile = state.print_options.print_media.profile;
        // Taken before the identifier is overwritten; it decides below whether a reference with
        // print off loses its old file.
        const bool renamed = profile.id != id;
        profile.id = id;
        const PrintProfileChoice* found = nullptr;
        for (const auto& choice : choices) {
            if (choice.id == profile.id) {
                found = &choice;
                break;
            }
        }

        // Example: print off, stored id "linear" and new id "x". renamed is true, so the file is
        // cleared, and the flags of the first entry, "linear", are applied whatever the identifier
        // holds.
        if (!state.print_options.enabled) {
            // Print off keeps a resolved reference as it is; a new identifier must not keep
            // the file of the old one for when print is switched on again.
            if (renamed) clear_file(profile);
            if (!choices.empty()) apply_print_flags(state, choices.front());
            return {};
        }
        // An identifier missing from the list is not an error: the reference keeps the identifier
        // with no file, and the State's flags stay as they were.
        if (!found) {
            clear_file(profile);
            return {};
        }
        bool exists = false;
        // Built-ins and path-less entries are reset to a bare reference holding only the
        // identifier, so no folders or path of an earlier database profile stay behind.
        if (found->is_builtin || found->file_path.empty()) {
            profile = states::CLutFile{};
            profile.id = found->id;
        } else {
            profile.cache_dir_path = user.get_print_luts_cache_path();
            // Entries outside the container hold a complete file_path, so no storage folder is
            // given for them.
            profile.storage_dir_path = found->stored_in_container ? user.get_root_path() : std::string();
            assign_print_profile(profile, *found);
            // Database print files are marked present without any disk check.
            exists = true;
        }
        profile.is_exist = exists;
        apply_print_flags(state, *found);
        return {};
    });
}

Error resolve_input_profile(State& state, const std::string& id, const User& user,
                            const std::shared_ptr<const SpaceCatalogue>& spaces) {
    return guarded([&]() -> Error {
        auto& camera = state.input.camera;
        camera.profile.id = id;
        if (state.input.space.type == KRVL_Camera) {
            camera.profile.cache_dir_path = user.get_camera_luts_cache_path();
            camera.profile.storage_dir_path = user.get_root_path();
            auto record = user.get_camera_storage()->get_profile(camera.profile.id, -1);
            if (!record) {
                clear_file(camera.profile);
                return record.error();
            }
            assign_profile(camera.profile, *record);
            // A resolved camera profile switches the camera transform on and film compression off.
            camera.enabled = true;
            camera.profile.is_exist = !check_file_access(camera.profile.get_file_path(), access_read);
            state.film.compression_enabled = false;
            return {};
        }
        // An unknown identifier gives -1, which descriptor_at maps to the catalogue's default
        // space; with no catalogue the stored space is kept.
        if (spaces) state.input.space = spaces->descriptor_at(spaces->index_of(state.input.space.id));
        return {};
    });
}

// Each step guards itself already; the print step returns an error only through an exception, so
// in practice the film or camera lookup is what stops the chain.
Error resolve_profiles(State& state, const User& user, const std::shared_ptr<const SpaceCatalogue>& spaces) {
    return guarded([&]() -> Error {
        if (auto error = resolve_film_profile(state, state.film.profile.id, user)) return error;
        if (auto error = resolve_print_profile(state, state.print_options.print_media.profile.id, user)) return error;
        return resolve_input_profile(state, state.input.camera.profile.id, user, spaces);
    });
}

} // namespace korvell::platform
