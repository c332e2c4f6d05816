/*
 * Builds the user container on top of UserHolder's root folder: it opens the camera, film and
 * print profile storages in that root, with read-only bits taken from the construction flags, and
 * derives the LUT folders below it.
 */
#include "platform/User.h"

#include "platform/camera/ProfileStorage.h"
#include "platform/film/ProfileStorage.h"
#include "platform/print/ProfileStorage.h"

namespace korvell::platform {

User::User(const std::string& container_id, std::uint32_t flags) : UserHolder(container_id, flags) {
    const auto& root = get_root_path();
    // Example: flags 4 opens film and print read-only and camera writable; flags 12 opens all
    // three read-only.
    camera_storage_ = std::make_shared<camera::ProfileStorage>(root, (flags & read_only_camera) != 0);
    film_storage_ = std::make_shared<film::ProfileStorage>(root, (flags & read_only_film_and_print) != 0);
    print_storage_ = std::make_shared<print::ProfileStorage>(root, (flags & read_only_film_and_print) != 0);
}

User::~User() {
    camera_storage_.reset();
    print_storage_.reset();
    film_storage_.reset();
}

// With relative set only the tail is returned, e.g. "/LUTs/film"; otherwise the tail is appended
// to the root, which has no trailing separator.
std::string User::below_root(const char* tail, bool relative) const {
    return relative ? std::string(tail) : get_root_path() + tail;
}

std::string User::get_camera_luts_path(bool relative) const { return below_root("/LUTs/camera", relative); }
// Cache folders are always absolute; they have no relative form.
std::string User::get_camera_luts_cache_path() const { return below_root("/LUTs/camera/cache", false); }
std::string User::get_film_luts_path(bool relative) const { return below_root("/LUTs/film", relative); }
std::string User::get_film_luts_cache_path() const { return below_root("/LUTs/film/cache", false); }
std::string User::get_print_luts_path(bool relative) const { return below_root("/LUTs/print", relative); }
std::string User::get_print_luts_cache_path() const { return below_root("/LUTs/print/cache", false); }

} // namespace korvell::platform
